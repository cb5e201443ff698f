#pragma once
// A private X server (Xvfb) for what needs a real window: the desktop host's window tests and
// the idle benchmark. It dies with the process that started it.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class PrivateX {
  public:
    /// Starts Xvfb; `display()` is empty when none could be started (no Xvfb installed).
    PrivateX() {
        std::string xvfb;
        for (const char* dir : {"/usr/bin", "/usr/local/bin"})
            if (access((std::string(dir) + "/Xvfb").c_str(), X_OK) == 0)
                xvfb = std::string(dir) + "/Xvfb";
        if (xvfb.empty()) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_t pid = fork();
        if (pid == 0) {
            // The server dies with the process and keeps none of its output open.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            // -noreset: a server that resets when its last client leaves refuses connections
            // for a moment, and the next window would fail to open.
            execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                  "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (pid > 0 && !number.empty()) {
            pid_ = pid;
            display_ = ":" + number;
        } else if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    ~PrivateX() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PrivateX(const PrivateX&) = delete;
    PrivateX& operator=(const PrivateX&) = delete;

    /// The DISPLAY to open windows on (":5"), empty when there is no server.
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace testsupport
