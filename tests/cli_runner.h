#pragma once
// Runs the real zendrel-cli (no shell involved) and captures its exit status and output.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zendrel::testing {

struct CliRun {
    int status = -1; // the exit status, or -1 when a signal ended the process
    int signal = 0;  // the signal that ended it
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

// Runs `zendrel-cli args...` with its output sent to files in `scratch`.
inline CliRun runCli(std::vector<std::string> args, const std::filesystem::path& scratch)
{
    std::string cli = ZENDREL_CLI_PATH;
    std::string outFile = (scratch / "cli.out").string(), errFile = (scratch / "cli.err").string();
    args.insert(args.begin(), cli);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    CliRun run;
    if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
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

} // namespace zendrel::testing
