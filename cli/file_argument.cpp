#include "cli/file_argument.h"

#include <filesystem>
#include <system_error>

namespace zendrel::cli {

namespace {

// Arguments are UTF-8 on every platform; a narrow std::filesystem::path would read them in the
// ANSI code page on Windows.
std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8FromPath(const std::filesystem::path& path)
{
    std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

} // namespace

std::string absoluteFileArgument(std::string_view argument)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(pathFromUtf8(argument), error);
    return error ? std::string(argument) : utf8FromPath(absolute);
}

std::string fileNameOf(std::string_view path)
{
    std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace zendrel::cli
