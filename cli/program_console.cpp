#include "cli/program_console.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#endif

namespace zendrel::cli {

#ifdef _WIN32

namespace {

std::string utf8FromWide(const wchar_t* text)
{
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back(); // the terminator
    return utf8;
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
