#pragma once
// What the engine's and the app's tests share: a temporary folder, and the headless driver run
// with its standard output and standard error captured.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/host/headless/Driver.hpp"

namespace testsupport {

namespace fs = std::filesystem;

/// A fresh temporary folder, removed with everything in it when this ends (files a test made
/// read-only included).
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& prefix = "brivolen-test") {
        std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    fs::path operator/(const std::string& name) const { return path / name; }
};

/// What a run of the driver gave: its exit status and everything it printed.
struct DriverRun {
    int status = 0;
    std::string out, err;
};

namespace detail {
// Sends file descriptor `fd` into a temporary file until `take` gives back what was written.
class Capture {
  public:
    explicit Capture(int fd) : fd_(fd), file_(std::tmpfile()) {
        std::fflush(fd == 1 ? stdout : stderr);
        saved_ = dup(fd);
        dup2(fileno(file_), fd);
    }
    std::string take() {
        std::fflush(fd_ == 1 ? stdout : stderr);
        dup2(saved_, fd_);
        close(saved_);
        std::rewind(file_);
        std::string text;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text.append(buf, n);
        std::fclose(file_);
        return text;
    }

  private:
    int fd_, saved_ = -1;
    FILE* file_;
};
}  // namespace detail

/// Runs the driver with `args` (the program name is added) and `start` as the app, with the
/// script in a file of its own when `script` is given (`--script FILE` is appended).
inline DriverRun runDriver(std::vector<std::string> args, const engine::host::AppStart& start,
                           const std::string* script = nullptr) {
    TempDir dir("brivolen-driver");
    if (script) {
        std::FILE* f = std::fopen((dir / "script.txt").c_str(), "w");
        std::fwrite(script->data(), 1, script->size(), f);
        std::fclose(f);
        args.push_back("--script");
        args.push_back((dir / "script.txt").string());
    }
    args.insert(args.begin(), "brivolen");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    detail::Capture out(1), err(2);
    DriverRun r;
    r.status = engine::host::headless::runDriver(static_cast<int>(argv.size()), argv.data(), start);
    r.err = err.take();
    r.out = out.take();
    return r;
}

}  // namespace testsupport
