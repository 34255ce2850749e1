/*
 * Builds the suggested export file name: each part is made well formed, characters that file
 * systems reject become dashes, an empty base falls back to "export", and an empty segment is
 * dropped.
 */
#include "analysis/export/export_name.h"

#include "analysis/export/well_formed_text.h"

namespace zendrel {

namespace {

constexpr std::size_t kSegmentUnits = 60;

bool replacedInNames(unsigned char c)
{
    return c < 0x20 || c == 0x7F || std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos;
}

} // namespace

std::string sanitiseFileName(std::string_view text)
{
    std::string replaced;
    replaced.reserve(text.size());
    for (char c : wellFormed(text)) {
        char out = replacedInNames(static_cast<unsigned char>(c)) ? '-' : c;
        // A literal "-" in the text joins a run too, so "a::b--c" becomes "a-b-c".
        if (out == '-' && !replaced.empty() && replaced.back() == '-') continue;
        replaced.push_back(out);
    }
    std::size_t first = replaced.find_first_not_of('-');
    if (first == std::string::npos) return {};
    std::size_t last = replaced.find_last_not_of('-');
    return replaced.substr(first, last - first + 1);
}

std::string exportName(std::string_view documentFileName, const Path& path, std::string_view extension)
{
    // Only the last extension is stripped: "data.backup.json" gives base "data.backup", and
    // ".json" leaves nothing, so the base becomes "export".
    std::size_t dot = documentFileName.rfind('.');
    std::string base = sanitiseFileName(dot == std::string_view::npos ? documentFileName : documentFileName.substr(0, dot));
    if (base.empty()) base = "export";
    std::string segment;
    if (!path.empty()) {
        const PathSegment& last = path.back();
        // An index segment is named by its decimal number, so element 3 adds ".3".
        segment = sanitiseFileName(last.isIndex ? std::to_string(last.index) : last.key);
        segment = std::string(cutBeforeUnits(segment, kSegmentUnits));
    }
    std::string name = base;
    if (!segment.empty()) name.append(".").append(segment);
    name.append(".").append(extension);
    return name;
}

} // namespace zendrel
