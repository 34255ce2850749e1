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

// The message for a failure that is the Windows error `windowsCode` there and `posixText` elsewhere.
inline std::string osErrorMessage([[maybe_unused]] int windowsCode, [[maybe_unused]] const char* posixText)
{
#ifdef _WIN32
    return windowsOsError(windowsCode);
#else
    return posixText;
#endif
}

// A file (or a folder on its path) that does not exist (ERROR_FILE_NOT_FOUND, ENOENT).
inline std::string noSuchFileMessage() { return osErrorMessage(2, "No such file or directory (os error 2)"); }

// A write the file's permissions or its read-only attribute refuse (ERROR_ACCESS_DENIED, EACCES).
inline std::string permissionDeniedMessage() { return osErrorMessage(5, "Permission denied (os error 13)"); }

} // namespace zendrel::testing
