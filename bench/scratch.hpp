#pragma once
// A folder of its own for a benchmark's diary, in memory where the machine has /dev/shm (so
// that the disk's speed is not part of the figure), removed with everything in it when the
// folder object goes.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class ScratchFolder {
  public:
    /// A new folder named `prefix` and six random characters.
    explicit ScratchFolder(const std::string& prefix) {
        namespace fs = std::filesystem;
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace bench
