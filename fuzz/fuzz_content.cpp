// The content loader on any file: the first byte picks which of the content tables the rest
// becomes, the others are absent; loading never crashes or throws.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/content/Content.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const tables[] = {
        "topics.json",         "healthTips.json",  "crisisCard.json", "bodyAreas.json",
        "reminderSounds.json", "repeatTimes.json", "songs.json"};
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "brivolen-fuzz-content-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    if (size == 0) return 0;
    for (const char* t : tables) fs::remove(dir / t);
    const char* table = tables[data[0] % (sizeof tables / sizeof *tables)];
    {
        std::ofstream out(dir / table, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    auto content = app::content::loadContent(dir.string(), [](const std::string&) {});
    (void)content;
    return 0;
}
