#include "cli/program_console.h"

#ifdef _WIN32
#include "core/wtf8.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string_view>
#endif

namespace zendrel::cli {

#ifdef _WIN32

namespace {

// A lone surrogate, which Windows lets an argument hold, stays one (as WTF-8) instead of being
// replaced, so the verbs refuse the argument as not UTF-8 rather than act on a changed value.
std::string utf8FromWide(const wchar_t* text)
{
    std::wstring_view wide(text);
    return wtf8::fromUtf16(std::u16string(wide.begin(), wide.end()));
}

} // namespace

ProgramConsole::ProgramConsole(int argc, char** argv)
{
    // main's argv went through the ANSI code page, which loses every character outside it.
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) m_arguments.push_back(utf8FromWide(wide[i]));
        ::LocalFree(wide);
    } else {
        m_arguments.assign(argv, argv + argc);
    }
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A console shows the UTF-8 output as text only in its UTF-8 code page.
    if (::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) {
        m_savedOutputCodePage = ::GetConsoleOutputCP();
        ::SetConsoleOutputCP(CP_UTF8);
    }
    for (std::string& argument : m_arguments) m_pointers.push_back(argument.data());
    m_pointers.push_back(nullptr);
}

ProgramConsole::~ProgramConsole()
{
    if (m_savedOutputCodePage) ::SetConsoleOutputCP(m_savedOutputCodePage);
}

#else

ProgramConsole::ProgramConsole(int argc, char** argv) : m_arguments(argv, argv + argc)
{
    for (std::string& argument : m_arguments) m_pointers.push_back(argument.data());
    m_pointers.push_back(nullptr);
}

ProgramConsole::~ProgramConsole() = default;

#endif

} // namespace zendrel::cli
