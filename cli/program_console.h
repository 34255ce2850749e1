#pragma once
// The command line and standard streams of zendrel-cli, the same on every platform: arguments
// in UTF-8, and output written as raw bytes (no CR added before LF on Windows).

#include <string>
#include <vector>

namespace zendrel::cli {

class ProgramConsole {
public:
    ProgramConsole(int argc, char** argv);
    ~ProgramConsole();
    ProgramConsole(const ProgramConsole&) = delete;
    ProgramConsole& operator=(const ProgramConsole&) = delete;

    int argumentCount() const { return static_cast<int>(m_arguments.size()); }
    // The arguments, program name first, followed by a null pointer as main's argv is.
    char** arguments() { return m_pointers.data(); }

private:
    std::vector<std::string> m_arguments;
    std::vector<char*> m_pointers;
    unsigned m_savedOutputCodePage = 0;
};

} // namespace zendrel::cli
