#pragma once
// Operating-system failures as the file commands report them on the platform the tests run on:
// the system's own description followed by " (os error {code})". Windows (and Wine, in its own
// wording) describes its error codes through FormatMessage, so the texts are asked of it there.

#include <string>

#ifdef _WIN32
#include <system_error>
#endif

namespace zendrel::testing {

#ifdef _WIN32
// The message the file commands give for the Windows error `code`.
inline std::string windowsOsError(int code)
{
    std::string text = std::system_category().message(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text + " (os error " + std::to_string(code) + ")";
}
#endif

// A file (or a folder on its path) that does not exist.
inline std::string noSuchFileMessage()
{
#ifdef _WIN32
    return windowsOsError(2); // ERROR_FILE_NOT_FOUND
#else
    return "No such file or directory (os error 2)";
#endif
}

// A write the file's permissions (or its read-only attribute) refuse.
inline std::string permissionDeniedMessage()
{
#ifdef _WIN32
    return windowsOsError(5); // ERROR_ACCESS_DENIED
#else
    return "Permission denied (os error 13)";
#endif
}

} // namespace zendrel::testing
