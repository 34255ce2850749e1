#pragma once
// Runs the real zendrel-cli (no shell involved) and captures its exit status and output, with
// files or with real pipes on its standard streams.

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include "core/wtf8.h"

#include <cwchar>
#include <functional>

#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace zendrel::testing {

struct CliRun {
    int status = -1;    // the exit status; -1 when the process ended by a signal
    int signal = 0;     // the signal that ended it, 0 when it exited (always 0 on Windows)
    std::string out;
    std::string err;
};

inline std::string slurpFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline unsigned long currentProcessId()
{
#ifdef _WIN32
    return ::GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

// Standard input of a run that reads nothing.
#ifdef _WIN32
inline const std::string kNoInput = "NUL";
#else
inline const std::string kNoInput = "/dev/null";
#endif

// A fresh temporary folder for one test, named after it and removed afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix)
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = prefix + std::to_string(currentProcessId()) + "-" + test->test_suite_name() + "-" + test->name();
        for (char& c : name) c = (c == '/') ? '_' : c;
        m_path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder()
    {
#ifdef _WIN32
        // Windows removes no read-only file, and a test may have left one.
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, error))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, error);
#endif
        std::filesystem::remove_all(m_path);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Writes `bytes` to a file of the folder; answers its path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_path / name, std::ios::binary) << bytes;
        return (m_path / name).string();
    }

private:
    std::filesystem::path m_path;
};

struct PipeOptions {
    std::string input; // written to standard input through a pipe, which is then closed
    // Close the reading end of standard output once this many bytes arrived (a reader such as
    // `head -c N` that stops early).
    std::optional<std::size_t> closeOutputAfter;
};

#ifndef _WIN32

// This process's environment with the variables of `changes` ("NAME=value") set or replaced.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        bool replaced = false;
        for (const std::string& change : changes)
            replaced = replaced || text.rfind(change.substr(0, change.find('=') + 1), 0) == 0;
        if (!replaced) result.push_back(text);
    }
    result.insert(result.end(), changes.begin(), changes.end());
    return result;
}

// Runs `zendrel-cli args...` in the folder `scratch`, with its output sent to files there,
// standard input read from `input` (a file, or /dev/null) and the variables of `environment`
// ("NAME=value") set in its environment.
inline CliRun runCli(std::vector<std::string> args, const std::filesystem::path& scratch,
                     const std::string& input = kNoInput, const std::vector<std::string>& environment = {})
{
    std::string cli = ZENDREL_CLI_PATH;
    std::vector<std::string> variables = environmentWith(environment);
    std::vector<char*> envp;
    for (std::string& entry : variables) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string outFile = (scratch / "cli.out").string(), errFile = (scratch / "cli.err").string();
    args.insert(args.begin(), cli);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, scratch.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    CliRun run;
    if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = slurpFile(outFile);
    run.err = slurpFile(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return run;
}

// How a started zendrel-cli runs: under an address-space limit, as the user nobody, under
// another program (such as strace) that runs it with the arguments that follow.
struct CliOptions {
    std::size_t addressSpace = 0; // bytes; 0 for no limit
    bool asNobody = false;
    std::vector<std::string> wrapper = {};
};

inline constexpr uid_t kNobody = 65534;

// A zendrel-cli running in the background with its output going to files in `scratch`.
class CliProcess {
public:
    CliProcess(std::vector<std::string> args, const std::filesystem::path& scratch, const CliOptions& options = {},
               const std::string& tag = "bg")
        : m_out(scratch / ("cli-" + tag + ".out")), m_err(scratch / ("cli-" + tag + ".err"))
    {
        args.insert(args.begin(), ZENDREL_CLI_PATH);
        args.insert(args.begin(), options.wrapper.begin(), options.wrapper.end());
        std::string program = args.front();
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls from here on: the parent may have threads.
            int in = open("/dev/null", O_RDONLY);
            int out = open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            int err = open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (in < 0 || out < 0 || err < 0) _exit(125);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            if (options.addressSpace) {
                rlimit limit{options.addressSpace, options.addressSpace};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
            }
            if (options.asNobody && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
                _exit(125);
            execvp(program.c_str(), argv.data());
            _exit(126);
        }
    }
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;
    ~CliProcess()
    {
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t pid() const { return m_pid; }
    CliRun finish()
    {
        CliRun run;
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        m_done = true;
        run.out = slurpFile(m_out);
        run.err = slurpFile(m_err);
        std::filesystem::remove(m_out);
        std::filesystem::remove(m_err);
        return run;
    }

private:
    std::filesystem::path m_out;
    std::filesystem::path m_err;
    pid_t m_pid = -1;
    bool m_done = false;
};

// Runs `zendrel-cli args...` to its end as `options` say.
inline CliRun runCliWith(std::vector<std::string> args, const std::filesystem::path& scratch, const CliOptions& options)
{
    return CliProcess(std::move(args), scratch, options, "with").finish();
}

// Runs `program args...` with pipes on all three standard streams: one thread feeds standard
// input while this one reads standard output and standard error.
inline CliRun runPiped(const std::string& program, std::vector<std::string> args, const PipeOptions& options)
{
    // A writer whose reader exits early must see EPIPE rather than die; the child gets the
    // default SIGPIPE back below, so its own handling is what the tests see.
    std::signal(SIGPIPE, SIG_IGN);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2], out[2], err[2];
    CliRun run;
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);

    std::thread writer([fd = in[1], &input = options.input] {
        std::size_t done = 0;
        while (done < input.size()) {
            ssize_t n = ::write(fd, input.data() + done, input.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break; // the reader closed: what it read is all it wanted
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });

    pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    char chunk[65536];
    while (streams[0].fd >= 0 || streams[1].fd >= 0) {
        if (::poll(streams, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            ssize_t n = ::read(streams[i].fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) texts[i]->append(chunk, static_cast<std::size_t>(n));
            bool enough = i == 0 && options.closeOutputAfter && run.out.size() >= *options.closeOutputAfter;
            if (n <= 0 || enough) {
                ::close(streams[i].fd);
                streams[i].fd = -1;
            }
        }
    }
    if (spawned == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    writer.join();
    return run;
}

#else

// Arguments are WTF-8, so a test can hand a program a lone surrogate, as Windows allows.
inline std::wstring wideFromUtf8(const std::string& text)
{
    std::u16string units = wtf8::toUtf16(text);
    return std::wstring(units.begin(), units.end());
}

// Quotes one argument so that CommandLineToArgvW and the C runtime give it back unchanged.
inline std::wstring quotedArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped; elsewhere they stand as they are.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

inline std::wstring commandLineOf(const std::string& program, const std::vector<std::string>& args)
{
    std::wstring commandLine = quotedArgument(wideFromUtf8(program));
    for (const std::string& a : args) commandLine += L" " + quotedArgument(wideFromUtf8(a));
    return commandLine;
}

inline HANDLE inheritableFile(const std::wstring& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// This process's environment block with the variables of `changes` ("NAME=value") set or replaced.
inline std::wstring environmentBlockWith(const std::vector<std::string>& changes)
{
    std::vector<std::wstring> wideChanges;
    for (const std::string& change : changes) wideChanges.push_back(wideFromUtf8(change));
    std::wstring block;
    wchar_t* current = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = current; *entry; entry += std::wcslen(entry) + 1) {
        std::wstring text = entry;
        bool replaced = false;
        for (const std::wstring& change : wideChanges)
            replaced = replaced || _wcsnicmp(text.c_str(), change.c_str(), change.find(L'=') + 1) == 0;
        if (!replaced) block += text + L'\0';
    }
    ::FreeEnvironmentStringsW(current);
    for (const std::wstring& change : wideChanges) block += change + L'\0';
    block += L'\0';
    return block;
}

// Starts `commandLine` with the given standard handles, waits for it and answers its exit status,
// or -1 when it could not be started.
inline int runProcess(std::wstring commandLine, HANDLE in, HANDLE out, HANDLE err, const wchar_t* folder,
                      std::wstring* environment, const std::function<void()>& whileRunning = {})
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    bool started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                    environment ? environment->data() : nullptr, folder, &startup, &process);
    if (whileRunning) whileRunning();
    if (!started) return -1;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    int status = ::GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : -1;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status;
}

// Runs `zendrel-cli args...` in the folder `scratch`, with its output sent to files there,
// standard input read from `input` (a file, or NUL) and the variables of `environment`
// ("NAME=value") set in its environment.
inline CliRun runCli(std::vector<std::string> args, const std::filesystem::path& scratch,
                     const std::string& input = kNoInput, const std::vector<std::string>& environment = {})
{
    std::filesystem::path outFile = scratch / "cli.out", errFile = scratch / "cli.err";
    HANDLE in = inheritableFile(wideFromUtf8(input), GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritableFile(outFile.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritableFile(errFile.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
    std::wstring block = environmentBlockWith(environment);
    CliRun run;
    run.status = runProcess(commandLineOf(ZENDREL_CLI_PATH, args), in, out, err, scratch.wstring().c_str(),
                            environment.empty() ? nullptr : &block);
    for (HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    run.out = slurpFile(outFile);
    run.err = slurpFile(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return run;
}

// Runs `program args...` with pipes on all three standard streams: one thread feeds standard
// input and one reads standard error while this one reads standard output (anonymous pipes of
// Windows cannot be polled).
inline CliRun runPiped(const std::string& program, std::vector<std::string> args, const PipeOptions& options)
{
    CliRun run;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in[2], out[2], err[2]; // reading end, writing end
    if (!::CreatePipe(&in[0], &in[1], &inherit, 0) || !::CreatePipe(&out[0], &out[1], &inherit, 0)
        || !::CreatePipe(&err[0], &err[1], &inherit, 0))
        return run;
    // The child inherits only its own ends.
    for (HANDLE own : {in[1], out[0], err[0]}) ::SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);

    std::thread writer, errorReader;
    auto readAll = [](HANDLE h, std::string& text, std::optional<std::size_t> enough) {
        char chunk[65536];
        DWORD n = 0;
        while (!(enough && text.size() >= *enough) && ::ReadFile(h, chunk, sizeof chunk, &n, nullptr) && n > 0)
            text.append(chunk, n);
        ::CloseHandle(h);
    };
    run.status = runProcess(commandLineOf(program, args), in[0], out[1], err[1], nullptr, nullptr, [&] {
        for (HANDLE child : {in[0], out[1], err[1]}) ::CloseHandle(child);
        writer = std::thread([h = in[1], &input = options.input] {
            std::size_t done = 0;
            DWORD n = 0;
            while (done < input.size()
                   && ::WriteFile(h, input.data() + done, static_cast<DWORD>(input.size() - done), &n, nullptr))
                done += n;
            ::CloseHandle(h); // a failed write: the reader closed, and what it read is all it wanted
        });
        errorReader = std::thread(readAll, err[0], std::ref(run.err), std::nullopt);
        readAll(out[0], run.out, options.closeOutputAfter);
    });
    writer.join();
    errorReader.join();
    return run;
}

#endif

inline CliRun runCliPiped(std::vector<std::string> args, const PipeOptions& options)
{
    return runPiped(ZENDREL_CLI_PATH, std::move(args), options);
}

} // namespace zendrel::testing
