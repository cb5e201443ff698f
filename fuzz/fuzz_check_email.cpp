// The e-mail check of the trust forms on any text: never crashes, and its answer does not
// depend on anything but the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/helpers/utilities.hpp"
#include "engine/core/Log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::core::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    bool first = app::utilities::checkEmail(text);
    if (app::utilities::checkEmail(text) != first) std::abort();
    return 0;
}
