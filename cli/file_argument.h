#pragma once
// File arguments of zendrel-cli: made absolute the way the window's open dialog would give them.

#include <string>
#include <string_view>

namespace zendrel::cli {

std::string absoluteFileArgument(std::string_view argument);
// The last component of a path: the name that decides how a document is read.
std::string fileNameOf(std::string_view path);

} // namespace zendrel::cli
