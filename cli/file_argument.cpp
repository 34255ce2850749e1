#include "cli/file_argument.h"

#include <filesystem>
#include <system_error>

namespace zendrel::cli {

std::string absoluteFileArgument(std::string_view argument)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(argument), error);
    return error ? std::string(argument) : absolute.string();
}

std::string fileNameOf(std::string_view path)
{
    std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace zendrel::cli
