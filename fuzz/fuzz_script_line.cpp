// The driver's script reader on any line: never crashes, and a line it reads has one quoted
// mark per word.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/host/headless/Driver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    auto read = engine::host::headless::readScriptLine(line);
    if (read.error.empty() && read.words.size() != read.quoted.size()) std::abort();
    if (!read.error.empty() && !read.words.empty()) std::abort();
    return 0;
}
