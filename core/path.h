#pragma once
// Path: the address of a value from the root, and its text forms (path key, display path,
// ancestor keys). Keys are WTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

struct PathSegment {
    bool isIndex = false;
    std::uint64_t index = 0;
    std::string key;

    static PathSegment ofKey(std::string k) { PathSegment s; s.key = std::move(k); return s; }
    static PathSegment ofIndex(std::uint64_t i) { PathSegment s; s.isIndex = true; s.index = i; return s; }
    bool operator==(const PathSegment&) const = default;
};

using Path = std::vector<PathSegment>;

// Compact JSON text of the segment list: `[]`, `["rows",0,"id"]`.
std::string pathKey(const Path& path);
// Reads a path key back; nullopt when the text is not a JSON array of strings and non-negative integers.
std::optional<Path> pathFromKey(std::string_view key);
// Path keys of the proper prefixes, root first.
std::vector<std::string> ancestorKeys(const Path& path);
// `$`, `rows[0].id`, `["first name"]`, `a["b-c"]`.
std::string displayPath(const Path& path);

// What one segment adds: to a path key after its `[` or `,`; to a display path after the
// segments before it (`first`: there are none).
void appendKeySegment(std::string& out, const PathSegment& segment);
void appendDisplaySegment(std::string& out, const PathSegment& segment, bool first);

} // namespace zendrel
