// The web view's HTML reader on any page, and the address resolver on any link: never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.hpp"
#include "engine/native/HtmlPage.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::core::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    std::string html(reinterpret_cast<const char*>(data), size);
    auto page = engine::native::parseHtml(html, "https://example.org/help/page.html");
    (void)page;
    (void)engine::native::resolveUrl("https://example.org/help/page.html", html);
    return 0;
}
