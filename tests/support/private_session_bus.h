/*
 * Gives a test its own D-Bus session bus, and optionally a keyring, as child processes. The
 * constructor creates a temporary folder with "run" and "data" subfolders, starts dbus-daemon on a
 * generated configuration and reads its address from a pipe. If asked, it then starts
 * gnome-keyring-daemon with an environment that points only into that folder, writes the password
 * to its standard input, and polls with dbus-send until the default collection exists. The first
 * failure is kept in m_error and stops the later steps. The destructor stops the keyring before
 * the bus and then deletes the folder.
 */
#pragma once
// A D-Bus session bus of the test's own, optionally with a gnome-keyring Secret Service on it,
// started in a temporary folder and ended by the destructor. Nothing touches the user's bus or
// keyrings: the bus activates no services, and the keyring keeps its files in the folder.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Used by spawn when no environment is given, so the child inherits this process's environment.
extern char** environ;

namespace zendrel::testing {

class PrivateSessionBus {
public:
    // None starts only the bus; Unlocked also starts the keyring daemon and waits for its default
    // collection.
    enum class Keyring { None, Unlocked };

    explicit PrivateSessionBus(Keyring keyring)
    {
        // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the folder it
        // created.
        char pattern[] = "/tmp/zendrel-bus-XXXXXX";
        if (!mkdtemp(pattern)) {
            // m_dir stays empty here, so the destructor has no folder to remove.
            m_error = "cannot create a temporary folder";
            return;
        }
        m_dir = pattern;
        std::filesystem::create_directories(m_dir / "run");
        std::filesystem::create_directories(m_dir / "data");
        // This folder becomes the keyring's XDG_RUNTIME_DIR, which the XDG base directory
        // specification requires to be private to its owner.
        chmod((m_dir / "run").c_str(), 0700);
        // The keyring starts only once the bus has printed an address, because its environment
        // carries that address.
        if (startBus() && keyring == Keyring::Unlocked)
            startKeyring();
    }

    ~PrivateSessionBus()
    {
        // stop skips a pid of -1, so a daemon that was never started is ignored here.
        stop(m_keyringPid);
        stop(m_busPid);
        std::error_code ignored;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ignored);
    }

    // A copy would kill the same processes and delete the same folder a second time.
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    const std::string& address() const { return m_address; }
    // An address where no bus listens: a login session without D-Bus.
    std::string missingAddress() const { return "unix:path=" + (m_dir / "run" / "no-bus").string(); }

    // Makes this process's libsecret and GLib use the private bus (before their first use).
    void useInThisProcess() const { setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1); }

private:
    // Each pointer points into a string in args, so args must outlive the result. The final
    // nullptr ends the list as execve requires.
    static std::vector<char*> argvOf(std::vector<std::string>& args)
    {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        return argv;
    }

    static std::string inPath(const std::string& program)
    {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        // Splits PATH at each colon; "/usr/bin:/bin" yields "/usr/bin" and then "/bin". An empty
        // entry yields the bare program name, which is tried relative to the current folder.
        for (std::size_t at = 0; at <= dirs.size();) {
            std::size_t end = dirs.find(':', at);
            if (end == std::string::npos)
                end = dirs.size();
            std::filesystem::path candidate = std::filesystem::path(dirs.substr(at, end - at)) / program;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate.string();
            at = end + 1;
        }
        // An empty result makes spawn return -1.
        return {};
    }

    // Starts `args` with standard input and output on the given descriptors (-1: /dev/null).
    // The child gets SIGTERM when this process dies, so a crashed test leaves no daemon behind.
    static pid_t spawn(std::vector<std::string> args, const std::vector<std::string>* environment, int input, int output)
    {
        std::string program = inPath(args.front());
        if (program.empty())
            return -1;
        std::vector<char*> argv = argvOf(args);
        // The copy is built even without an environment, but envp is then left unused.
        std::vector<std::string> envCopy = environment ? *environment : std::vector<std::string>();
        std::vector<char*> envp = argvOf(envCopy);
        // O_CLOEXEC keeps this descriptor out of the exec'd program; dup2 clears the flag on the
        // copies made at 0 to 2.
        int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
        pid_t parent = getpid();
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // If the parent died before prctl ran, the death signal would never come, so the child
            // quits.
            if (getppid() != parent)
                _exit(127);
            dup2(input >= 0 ? input : devNull, 0);
            dup2(output >= 0 ? output : devNull, 1);
            // Standard error always goes to /dev/null.
            dup2(devNull, 2);
            execve(program.c_str(), argv.data(), environment ? envp.data() : environ);
            // Reached only when execve fails.
            _exit(127);
        }
        close(devNull);
        return pid;
    }

    static void stop(pid_t& pid)
    {
        if (pid <= 0)
            return;
        // The pid is reaped with waitpid and then set to -1, so a second call does nothing.
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    bool startBus()
    {
        std::filesystem::path config = m_dir / "bus.conf";
        std::FILE* file = std::fopen(config.c_str(), "w");
        if (!file) {
            m_error = "cannot write the bus configuration";
            return false;
        }
        // The policy lets any client send to and own any name. The unix:dir listen address lets
        // the daemon choose a socket inside "run".
        std::fprintf(file,
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=%s</listen>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                     "</busconfig>\n",
                     (m_dir / "run").c_str());
        std::fclose(file);

        int out[2];
        // O_CLOEXEC keeps the read end out of the child; the write end reaches it as descriptor 1
        // through spawn.
        if (pipe2(out, O_CLOEXEC) != 0) {
            m_error = "cannot create a pipe";
            return false;
        }
        m_busPid = spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"}, nullptr,
                         -1, out[1]);
        // With its own write end closed, the read below ends at EOF if the daemon exits without
        // printing.
        close(out[1]);
        if (m_busPid < 0) {
            close(out[0]);
            m_error = "dbus-daemon could not be started (install the dbus package)";
            return false;
        }
        char c = 0;
        // Only the first line is taken as the address. Reading one byte at a time stops at the
        // newline.
        while (read(out[0], &c, 1) == 1 && c != '\n')
            m_address.push_back(c);
        close(out[0]);
        if (m_address.empty())
            m_error = "dbus-daemon printed no address";
        return m_address.size() > 0;
    }

    void startKeyring()
    {
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0) {
            m_error = "cannot create a pipe";
            return;
        }
        // This is the daemon's whole environment, so HOME and the XDG folders keep its keyring
        // files inside m_dir.
        std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + m_address, "HOME=" + m_dir.string(),
                                     "XDG_DATA_HOME=" + (m_dir / "data").string(),
                                     "XDG_RUNTIME_DIR=" + (m_dir / "run").string(),
                                     "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};
        // The pipe's read end is the daemon's standard input, which --unlock reads the password
        // from.
        m_keyringPid = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, &env, in[0], -1);
        close(in[0]);
        if (m_keyringPid < 0) {
            close(in[1]);
            m_error = "gnome-keyring-daemon could not be started (install the gnome-keyring package)";
            return;
        }
        // The password of the login keyring, created on first use.
        const char password[] = "zendrel-test-keyring";
        struct sigaction ignore {}, previous {};
        ignore.sa_handler = SIG_IGN;
        // Writing to a pipe with no reader raises SIGPIPE, which would end this process by
        // default. The previous handler is restored right after the write.
        sigaction(SIGPIPE, &ignore, &previous); // a daemon that died at once must not end the test
        [[maybe_unused]] ssize_t written = write(in[1], password, sizeof password - 1);
        sigaction(SIGPIPE, &previous, nullptr);
        // Closing the write end gives the daemon EOF after the password.
        close(in[1]);
        waitForDefaultCollection();
    }

    // The keyring is usable once the default collection alias points at a collection.
    void waitForDefaultCollection()
    {
        // Polls every 50 ms, about 400 attempts before the deadline.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (defaultCollectionReady())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_error = "gnome-keyring-daemon did not offer a default collection within 20 s";
    }

    bool defaultCollectionReady() const
    {
        std::string command = "dbus-send --bus='" + m_address
            + "' --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets"
              " org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return false;
        std::string reply;
        char buffer[256];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            reply.append(buffer, n);
        // pclose gives dbus-send's wait status, which is 0 only on a normal exit with status 0.
        bool exited = pclose(pipe) == 0;
        // The reply counts only if it names an object under the collection path.
        return exited && reply.find("/org/freedesktop/secrets/collection/") != std::string::npos;
    }

    std::filesystem::path m_dir;
    std::string m_address;
    std::string m_error;
    // -1 means that no process is running; stop resets the pid to this value.
    pid_t m_busPid = -1;
    pid_t m_keyringPid = -1;
};

} // namespace zendrel::testing
