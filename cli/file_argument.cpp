#include "cli/file_argument.h"

#include "core/wtf8.h"

#include <filesystem>
#include <system_error>

namespace zendrel::cli {

namespace {

// Arguments are UTF-8 (WTF-8 on Windows, whose file names may hold a lone surrogate); a narrow
// std::filesystem::path would read them in the ANSI code page on Windows.
std::filesystem::path pathFromUtf8(std::string_view text)
{
#ifdef _WIN32
    std::u16string units = wtf8::toUtf16(text);
    return std::filesystem::path(std::wstring(units.begin(), units.end()));
#else
    return std::filesystem::path(std::string(text));
#endif
}

std::string utf8FromPath(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::wstring& wide = path.native();
    return wtf8::fromUtf16(std::u16string(wide.begin(), wide.end()));
#else
    return path.string();
#endif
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
