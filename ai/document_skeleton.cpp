#include "ai/document_skeleton.h"

#include "ai/field_paths.h"
#include "core/text_forms.h"
#include "core/wtf8.h"

#include <algorithm>

namespace zendrel::ai {

namespace {

const std::string_view kEllipsis = "\xe2\x80\xa6"; // …

// The first `units` UTF-16 code units of a text without lone surrogates, one unit fewer where
// the cut would split a surrogate pair; `cut` tells whether anything was left out.
std::string_view cutText(std::string_view text, std::size_t units, bool& cut)
{
    std::size_t taken = 0;
    std::size_t bytes = wtf8::prefixBytes(text, units, &taken);
    cut = bytes < text.size();
    return text.substr(0, bytes);
}

// Escapes what could forge a line of the prompt: control characters, U+2028, U+2029, lone
// surrogates. Everything else is written as it is.
void appendLineSafe(std::string& out, std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t c = wtf8::decode(text, pos);
        if (wtf8::isHighSurrogate(c) && pos < text.size()) {
            std::size_t next = pos;
            char32_t low = wtf8::decode(text, next);
            if (wtf8::isLowSurrogate(low)) { // a pair kept as two halves is one character
                wtf8::appendCodePoint(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                pos = next;
                continue;
            }
        }
        if (c == 0x2028 || c == 0x2029) { // JSON text keeps these two as they are
            out.append(c == 0x2028 ? "\\u2028" : "\\u2029");
        } else if (c < 0x20 || wtf8::isSurrogate(c)) {
            std::string escaped = jsonString(text.substr(start, pos - start));
            out.append(escaped, 1, escaped.size() - 2); // without its quotes
        } else {
            out.append(text.substr(start, pos - start));
        }
    }
}

// One record per field path, in first-met order; the root's empty path has none.
class SkeletonWalk {
public:
    SkeletonWalk(const DocumentStore& store, std::size_t visitBudget)
        : m_store(store), m_paths(kSkeletonFields + 1, kSkeletonPathBytes), m_visitBudget(visitBudget)
    {
    }

    Skeleton run(NodeId root)
    {
        m_skeleton.rootType = m_store.kind(root);
        visit(root, FieldPathTable::kRoot, 0);
        while (!m_frames.empty() && !m_stopped) {
            Frame& frame = m_frames.back();
            if (frame.next == frame.end) {
                m_frames.pop_back();
                continue;
            }
            NodeId child = m_store.child(frame.container, frame.next++);
            FieldPathId parent = frame.path;
            std::size_t depth = frame.depth + 1;
            FieldPathId path = frame.isArray ? m_paths.elementPath(parent) : m_paths.memberPath(parent, m_store, child);
            visit(child, path, depth); // may push: `frame` is not used after this
        }
        return std::move(m_skeleton);
    }

private:
    struct Frame {
        NodeId container;
        std::size_t next;
        std::size_t end;
        FieldPathId path;
        std::size_t depth;
        bool isArray;
    };

    void visit(NodeId node, FieldPathId path, std::size_t depth)
    {
        if (m_visits == m_visitBudget) {
            m_skeleton.truncated = true;
            m_stopped = true;
            return;
        }
        ++m_visits;
        ValueKind kind = m_store.kind(node);
        if (path == FieldPathTable::kRefused) {
            m_skeleton.truncated = true; // neither this value nor anything below it is recorded
            return;
        }
        if (path != FieldPathTable::kRoot)
            record(path, node, kind);
        std::size_t size = m_store.size(node);
        if (depth >= kSkeletonDepth) {
            if (size > 0)
                m_skeleton.truncated = true;
            return;
        }
        if (kind == ValueKind::Array) {
            if (size > kArrayScan)
                m_skeleton.truncated = true;
            m_frames.push_back({node, 0, std::min(size, kArrayScan), path, depth, true});
        } else if (kind == ValueKind::Object) {
            m_frames.push_back({node, 0, size, path, depth, false});
        }
    }

    void record(FieldPathId path, NodeId node, ValueKind kind)
    {
        // Paths are numbered in first-met order from 1, so record i - 1 belongs to path i.
        if (path > m_skeleton.fields.size())
            m_skeleton.fields.push_back({m_paths.text(path), {}, {}, std::nullopt});
        SkeletonField& field = m_skeleton.fields[path - 1];
        if (std::find(field.types.begin(), field.types.end(), kind) == field.types.end())
            field.types.push_back(kind);
        if (isScalar(kind) && field.samples.size() < kSamplesPerField) {
            std::string sample = sampleText(m_store, node);
            if (std::find(field.samples.begin(), field.samples.end(), sample) == field.samples.end())
                field.samples.push_back(std::move(sample));
        }
        if (kind == ValueKind::Array)
            field.arrayLength = m_store.size(node);
    }

    const DocumentStore& m_store;
    FieldPathTable m_paths;
    Skeleton m_skeleton;
    std::vector<Frame> m_frames;
    std::size_t m_visitBudget;
    std::size_t m_visits = 0;
    bool m_stopped = false;
};

} // namespace

std::string_view typeName(ValueKind kind)
{
    return kindName(kind);
}

std::string sampleText(const DocumentStore& store, NodeId scalar)
{
    std::string text;
    if (store.kind(scalar) == ValueKind::String) {
        // Every character gives at least one unit of JSON text, so 40 of them decide the cut.
        std::string_view value = store.string(scalar);
        std::size_t end = 0;
        for (std::size_t n = 0; n < kSampleLength && end < value.size(); ++n)
            wtf8::decode(value, end);
        std::string json = jsonString(value.substr(0, end)); // longer than 40 units whenever `end` cut it
        // JSON text keeps U+2028 and U+2029 as they are; here they are escaped, as in keys.
        appendLineSafe(text, json);
    } else {
        text = jsonText(store, scalar);
    }
    bool cut = false;
    std::string sample(cutText(text, kSampleLength, cut));
    if (cut)
        sample.append(kEllipsis);
    return sample;
}

Skeleton skeletonOf(const DocumentStore& store, NodeId root, std::size_t visitBudget)
{
    return SkeletonWalk(store, visitBudget).run(root);
}

std::string skeletonText(const Skeleton& skeleton)
{
    std::string text = "root: ";
    text.append(typeName(skeleton.rootType));
    for (const SkeletonField& field : skeleton.fields) {
        text.push_back('\n');
        appendLineSafe(text, field.path);
        text.append(": ");
        for (std::size_t i = 0; i < field.types.size(); ++i) {
            if (i > 0)
                text.push_back('|');
            text.append(typeName(field.types[i]));
        }
        if (field.arrayLength)
            text.append(" len=").append(std::to_string(*field.arrayLength));
        for (std::size_t i = 0; i < field.samples.size(); ++i)
            text.append(i == 0 ? " e.g. " : ", ").append(field.samples[i]);
    }
    if (skeleton.truncated)
        text.append("\n").append(kEllipsis).append("(shape truncated to fit size limits)");
    bool cut = false;
    std::string_view kept = cutText(text, kSkeletonTextSize, cut);
    if (!cut)
        return text;
    std::string result(kept);
    result.append("\n").append(kEllipsis).append("(truncated)");
    return result;
}

} // namespace zendrel::ai
