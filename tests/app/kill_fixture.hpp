#pragma once
// A process killed outright (SIGKILL, as a phone kills an app that is swapped out, or as a
// battery dies) in the middle of its work: a forked child works and tells the parent what it
// did, a line at a time, until the parent kills it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace killtest {

/// Tells the parent one line; a pipe takes it whole or not at all.
using Say = std::function<void(const std::string&)>;

/// What the child told before the kill, and how it ended.
struct Killed {
    /// Whole lines only: a line cut by the kill was never told.
    std::vector<std::string> lines;
    std::string output;  ///< everything it wrote, for a failure's message
    int status = -1;
    bool byTheKill() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
};

/// Forks a child that runs `work`, which says "ready" once it is set up and then works until it
/// is killed, `delay` after "ready". A child whose work ends exits on its own (not `byTheKill`).
inline Killed killDuring(const std::function<void(const Say&)>& work,
                         std::chrono::microseconds delay) {
    Killed k;
    int fds[2];
    if (::pipe(fds) != 0) return k;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return k;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const int fd = fds[1];
        work([fd](const std::string& line) {
            std::string l = line + "\n";
            if (::write(fd, l.data(), l.size()) != static_cast<ssize_t>(l.size())) _exit(3);
        });
        _exit(0);
    }
    ::close(fds[1]);
    char buf[4096];
    auto readSome = [&] {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) k.output.append(buf, static_cast<size_t>(n));
        return n;
    };
    while (k.output.find("ready\n") == std::string::npos && readSome() > 0) {
    }
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &k.status, 0);
    while (readSome() > 0) {
    }
    ::close(fds[0]);
    std::istringstream lines(k.output);
    for (std::string line; std::getline(lines, line);) {
        if (lines.eof()) break;  // no line break: cut by the kill
        k.lines.push_back(line);
    }
    return k;
}

}  // namespace killtest
