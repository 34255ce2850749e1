// zendrel-cli key status|set|delete: the stored API key, managed from a terminal. The key is
// read from standard input only (never an argument, which would land in the shell's history)
// and never printed.
#include "cli/cli_commands.h"
#include "cli/cli_output.h"

#include "host/credential_store.h"

#include <cstdio>
#include <optional>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace zendrel::cli {

namespace {

constexpr int kExitKeyRefused = kExitRefused;     // empty, control characters, too long
constexpr int kExitStoreFailed = kExitReadFailure; // the store is unavailable or failed

// Far past the store's limit; more input than this is not a key.
constexpr std::size_t kMaxInputBytes = 64 * 1024;

bool standardInputIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

// Turns the terminal's echo off for the lifetime of the object.
class HiddenInput {
public:
    HiddenInput()
    {
#ifdef _WIN32
        m_console = GetStdHandle(STD_INPUT_HANDLE);
        m_hidden = GetConsoleMode(m_console, &m_mode) && SetConsoleMode(m_console, m_mode & ~ENABLE_ECHO_INPUT);
#else
        m_hidden = tcgetattr(STDIN_FILENO, &m_mode) == 0;
        if (m_hidden) {
            termios quiet = m_mode;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            m_hidden = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
#endif
    }
    ~HiddenInput()
    {
        if (!m_hidden)
            return;
#ifdef _WIN32
        SetConsoleMode(m_console, m_mode);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_mode);
#endif
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    bool m_hidden = false;
#ifdef _WIN32
    HANDLE m_console = nullptr;
    DWORD m_mode = 0;
#else
    termios m_mode{};
#endif
};

// The key as typed at a prompt (one line, not echoed) or as piped in (all of it); false when
// there is more input than any key.
bool readKeyInput(std::string& input)
{
    bool terminal = standardInputIsTerminal();
    std::optional<HiddenInput> hidden;
    if (terminal) {
        hidden.emplace(); // before the prompt: nothing typed after it may be echoed
        writeError("Anthropic API key: ");
    }
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF) {
        if (terminal && c == '\n')
            break;
        if (input.size() == kMaxInputBytes)
            return false;
        input.push_back(static_cast<char>(c));
    }
    if (terminal)
        writeError("\n");
    return true;
}

int status(const credentials::CredentialStore& store)
{
    credentials::StoreResult<std::optional<std::string>> read = store.readKey();
    if (!read)
        return reportError(kExitStoreFailed, read.error());
    standardOutput().line(read.value() ? "stored" : "not stored");
    return kExitOk;
}

int set(const credentials::CredentialStore& store)
{
    std::string input;
    if (!readKeyInput(input))
        return reportError(kExitKeyRefused, credentials::msgKeyTooLong);
    // An empty line is far more likely a slip than a wish to remove the key: that is `delete`.
    if (credentials::trimKey(input).empty())
        return reportError(kExitKeyRefused,
                           "no key on standard input; nothing was stored (zendrel-cli key delete removes the key)");
    if (std::optional<std::string_view> refusal = credentials::refusalOf(credentials::trimKey(input)))
        return reportError(kExitKeyRefused, *refusal);
    credentials::StoreResult<credentials::Nothing> stored = store.setKey(input);
    if (!stored)
        return reportError(kExitStoreFailed, stored.error());
    standardOutput().line("stored");
    return kExitOk;
}

int remove(const credentials::CredentialStore& store)
{
    credentials::StoreResult<credentials::Nothing> removed = store.deleteKey();
    if (!removed)
        return reportError(kExitStoreFailed, removed.error());
    standardOutput().line("deleted");
    return kExitOk;
}

int runKeyCommand(const Arguments& arguments);

constexpr ExitStatusSpec kKeyExitStatuses[] = {
    {kExitOk, "done: status printed \"stored\" or \"not stored\", the key was stored or deleted"},
    {kExitRefused, "set: the key was refused (empty, a control character, longer than 1280 UTF-16 units)"},
    {kExitReadFailure, "the credential store is unavailable (no keyring runs) or failed"},
    {kExitUsage, "wrong usage, a key given as an argument included"},
};

} // namespace

const Verb kKeyVerb{
    .name = "key",
    .synopsis = "status|set|delete",
    .summary = "manages the Anthropic API key in the system's credential store",
    .description = "Manages the Anthropic API key that Ask in English and Explain use, kept in the system's\n"
                   "credential store (the Secret Service on Linux, the Credential Manager on Windows).\n"
                   "status prints \"stored\" or \"not stored\"; set reads the key from standard input (a\n"
                   "hidden prompt on a terminal), never from an argument; delete removes it. The key is\n"
                   "never printed.\n",
    .options = {},
    .exitStatuses = kKeyExitStatuses,
    .example = "zendrel-cli key set < ~/anthropic-key.txt\nzendrel-cli key status",
    .run = runKeyCommand,
};

namespace {

int runKeyCommand(const Arguments& arguments)
{
    const std::vector<std::string_view>& operands = arguments.operands();
    if (operands.size() == 2 && operands[0] == "set")
        return arguments.usageError("key set reads the key from standard input, never from an argument");
    if (operands.size() != 1)
        return arguments.usageError("key takes one of status, set and delete");
    credentials::CredentialStore store;
    if (operands[0] == "status")
        return status(store);
    if (operands[0] == "set")
        return set(store);
    if (operands[0] == "delete")
        return remove(store);
    return arguments.usageError("key takes one of status, set and delete");
}

} // namespace

} // namespace zendrel::cli
