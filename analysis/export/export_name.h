#pragma once
// The file name suggested for an export: the document's name without its last extension, the
// last segment of the exported value's Path, and the format's extension, made safe for file
// systems.

#include "core/path.h"

#include <string>
#include <string_view>

namespace zendrel {

// Characters below U+0020, U+007F and \ / : * ? " < > | become "-", runs of "-" shrink to one,
// "-" is removed at both ends; lone surrogates become U+FFFD.
std::string sanitiseFileName(std::string_view text);

// "{base}.{segment}.{extension}", or "{base}.{extension}" for the root or an empty segment;
// the base is "export" when nothing of the document's name is left, and the segment is cut
// to 60 UTF-16 code units.
std::string exportName(std::string_view documentFileName, const Path& path, std::string_view extension);

} // namespace zendrel
