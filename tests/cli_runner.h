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

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zendrel::testing {

struct CliRun {
    int status = -1;    // the exit status; -1 when the process ended by a signal
    int signal = 0;     // the signal that ended it, 0 when it exited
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

// A fresh temporary folder for one test, named after it and removed afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix)
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = prefix + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name();
        for (char& c : name) c = (c == '/') ? '_' : c;
        m_path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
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
                     const std::string& input = "/dev/null", const std::vector<std::string>& environment = {})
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

struct PipeOptions {
    std::string input; // written to standard input through a pipe, which is then closed
    // Close the reading end of standard output once this many bytes arrived (a reader such as
    // `head -c N` that stops early).
    std::optional<std::size_t> closeOutputAfter;
};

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

inline CliRun runCliPiped(std::vector<std::string> args, const PipeOptions& options)
{
    return runPiped(ZENDREL_CLI_PATH, std::move(args), options);
}

} // namespace zendrel::testing
