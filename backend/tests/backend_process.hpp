#pragma once
// Tests' ways to run the back end for real: the brivolen-backend program on a free loopback port,
// and a PostgreSQL server of its own in a temporary folder.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace backendtest {

namespace fs = std::filesystem;

/// A program run with its standard output read by the test; stopped with SIGTERM when dropped.
class Process {
  public:
    explicit Process(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        fd_ = out[0];
    }
    ~Process() {
        stop();
        if (fd_ >= 0) ::close(fd_);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    /// Sends `sig` to the program, if it runs.
    void signal(int sig) {
        if (pid_ > 0) ::kill(pid_, sig);
    }

    /// Reads output until a line matches `pattern` (or `seconds` pass); the matching line.
    std::string waitForLine(const std::string& pattern, int seconds = 10) {
        std::regex re(pattern);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
                std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                output_ += line + "\n";
                if (std::regex_search(line, re)) return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || fd_ < 0) return {};
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char buf[4096];
            ssize_t got = ::read(fd_, buf, sizeof buf);
            if (got <= 0) return {};
            pending_.append(buf, static_cast<size_t>(got));
        }
    }

    /// Ends the program with SIGTERM and waits for it; its exit status (-1 if it never ran).
    int stop() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
        return wait();
    }

    /// Waits for the program to end by itself; its exit status.
    int wait() {
        if (pid_ <= 0) return status_;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

    /// Everything read so far, line by line.
    const std::string& output() const { return output_; }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
    int status_ = -1;
    std::string pending_, output_;
};

/// Runs a command to its end; its exit status.
inline int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The back end on a free port of 127.0.0.1 with the given store and extra options.
class Backend {
  public:
    /// Starts it, and (unless `wait` is false, to start several at once) waits until it listens.
    explicit Backend(const std::string& database, std::vector<std::string> extra = {},
                     bool wait = true)
        : process_(args(database, std::move(extra))) {
        if (wait) waitUp();
    }
    /// Waits for its first line, up to `seconds`; whether it listens.
    bool waitUp(int seconds = 10) {
        std::string line =
            process_.waitForLine("listening on http://127\\.0\\.0\\.1:[0-9]+/", seconds);
        std::smatch m;
        if (std::regex_search(line, m, std::regex(":([0-9]+)(/.*)$"))) {
            port_ = std::stoi(m[1]);
            basePath_ = m[2];
        }
        return up();
    }
    bool up() const { return port_ > 0; }
    int port() const { return port_; }
    /// "http://127.0.0.1:PORT/tovik/"
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + basePath_; }
    /// Stops it; its closing note ("... requests a second").
    std::string stop() {
        process_.stop();
        process_.waitForLine("requests a second", 2);
        std::smatch m;
        const std::string& out = process_.output();
        auto at = out.find("requests (");
        if (at == std::string::npos) return {};
        auto start = out.rfind('\n', at);
        return out.substr(start == std::string::npos ? 0 : start + 1,
                          out.find('\n', at) - (start == std::string::npos ? 0 : start + 1));
    }

    Process& process() { return process_; }

  private:
    static std::vector<std::string> args(const std::string& database,
                                         std::vector<std::string> extra) {
        std::vector<std::string> a = {BRIVOLEN_BACKEND_BIN, "--port", "0", "--database", database};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    Process process_;
    int port_ = 0;
    std::string basePath_ = "/tovik/";
};

/// A temporary folder, removed with this.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "brivolen-backend-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

/// A PostgreSQL server of Debian's `postgresql` package, in a temporary folder, listening only
/// on a socket in that folder; stopped and removed with this. Run as the "postgres" account when
/// the tests run as root, since the server refuses to run as root.
class Postgres {
  public:
    Postgres() {
        std::error_code ec;
        for (const auto& dir : fs::directory_iterator("/usr/lib/postgresql", ec))
            if (fs::exists(dir.path() / "bin" / "initdb")) bin_ = dir.path() / "bin";
        if (bin_.empty()) {
            why_ = "Debian's postgresql package is not installed (tools/deps.sh installs it)";
            return;
        }
        if (::geteuid() == 0) {
            passwd* pw = ::getpwnam("postgres");
            if (!pw) {
                why_ = "running as root and there is no postgres account to run the server";
                return;
            }
            as_ = {"runuser", "-u", "postgres", "--"};
            if (::chown(dir_.path.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                why_ = "cannot hand the folder to the postgres account";
                return;
            }
        }
        const std::string data = (dir_.path / "data").string();
        if (exec({(bin_ / "initdb").string(), "-D", data, "-U", "brivolen", "--auth=trust", "-E",
                  "UTF8", "--locale=C"},
                 true) != 0) {
            why_ = "initdb failed";
            return;
        }
        options_ = "-k " + dir_.path.string() +
                   " -c listen_addresses= -p 5433 -c fsync=off -c max_connections=200";
        if (!startServer()) {
            why_ = "the server did not start";
            return;
        }
        running_ = true;
        address_ = "postgresql://brivolen@/postgres?host=" + dir_.path.string() + "&port=5433";
    }
    ~Postgres() {
        if (running_)
            exec({(bin_ / "pg_ctl").string(), "-D", (dir_.path / "data").string(), "-m",
                  "immediate", "-w", "stop"},
                 true);
    }
    Postgres(const Postgres&) = delete;
    Postgres& operator=(const Postgres&) = delete;

    bool running() const { return running_; }

    /// Stops the server (ending every connection at once, as a crash or a restart does), and
    /// starts it again; whether each worked.
    bool stopServer() { return ctl({"-m", "fast", "-w", "stop"}); }
    bool startServer() {
        return ctl({"-o", options_, "-w", "-t", "60", "-l", (dir_.path / "log").string(), "start"});
    }
    bool restart() { return stopServer() && startServer(); }

    /// Runs `sql` in the database `name` of this server; whether it worked.
    bool psql(const std::string& name, const std::string& sql) {
        return exec({(bin_ / "psql").string(), "-q", "-v", "ON_ERROR_STOP=1", "-h",
                     dir_.path.string(), "-p", "5433", "-U", "brivolen", "-d", name, "-c", sql},
                    true) == 0;
    }

    /// A new, empty database on this server; its connection address (empty on failure).
    std::string createDatabase(const std::string& name) {
        if (!psql("postgres", "CREATE DATABASE " + name)) return {};
        return "postgresql://brivolen@/" + name + "?host=" + dir_.path.string() + "&port=5433";
    }

    /// Why it is not running.
    const std::string& why() const { return why_; }
    /// The connection address for `--database`.
    const std::string& address() const { return address_; }

  private:
    bool ctl(std::vector<std::string> args) {
        std::vector<std::string> full = {(bin_ / "pg_ctl").string(), "-D",
                                         (dir_.path / "data").string()};
        full.insert(full.end(), args.begin(), args.end());
        return exec(full, true) == 0;
    }

    int exec(std::vector<std::string> args, bool quiet) {
        std::vector<std::string> full = as_;
        full.insert(full.end(), args.begin(), args.end());
        if (quiet) {  // (always, for now: both commands are only read when they fail)
            // initdb and pg_ctl talk a lot; the test output keeps only what fails.
            int saved = ::dup(1);
            int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ::dup2(null, 1);
            int rc = run(full);
            ::dup2(saved, 1);
            ::close(saved);
            ::close(null);
            return rc;
        }
        return run(full);
    }

    TempDir dir_;
    fs::path bin_;
    std::vector<std::string> as_;
    bool running_ = false;
    std::string why_, address_, options_;
};

}  // namespace backendtest
