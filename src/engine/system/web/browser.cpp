/*
 * Passes addresses and files from C++ to the page by way of small EM_JS functions. openUrl picks a
 * route by the address's scheme, while downloadFile reads the whole file into memory and has the
 * page click a temporary link to it. The JavaScript side catches what the browser throws and
 * returns 0, which becomes false here.
 */
#include "engine/system/web/browser.hpp"

#include <emscripten.h>
#include <strings.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Log.hpp"

namespace engine::system::web {

namespace {

bool startsWithNoCase(const std::string& s, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

EM_JS(int, brivolenOpenInNewTab, (const char* url), {
    try {
        // With noopener, window.open returns null even when the tab opened, so its result cannot
        // tell success; 1 means only that nothing was thrown.
        window.open(UTF8ToString(url), '_blank', 'noopener');
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, brivolenOpenInPage, (const char* url), {
    try {
        window.location.href = UTF8ToString(url);
        return 1;
    } catch (e) {
        return 0;
    }
});

// The link lives only for its click; the blob's address is let go a minute later, when the
// browser has long taken the bytes.
EM_JS(int, brivolenDownload, (const char* name, const char* type, const char* data, int length), {
    try {
        // slice copies the bytes out of the program's memory, so the blob stays whole after the
        // C++ vector behind `data` is freed.
        var blob = new Blob([HEAPU8.slice(data, data + length)], {
            type:
                UTF8ToString(type)
        });
        var address = URL.createObjectURL(blob);
        var link = document.createElement('a');
        link.href = address;
        link.download = UTF8ToString(name);
        link.rel = 'noopener';
        link.style.display = 'none';
        document.body.appendChild(link);
        link.click();
        document.body.removeChild(link);
        setTimeout(
            function() { URL.revokeObjectURL(address); }, 60000);
        return 1;
    } catch (e) {
        return 0;
    }
});

// The extension decides, in upper or lower case: "a.CSV" is text/csv, and an unknown or missing
// one falls back to plain bytes.
const char* typeOf(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    if (strcasecmp(extension.c_str(), ".csv") == 0) return "text/csv;charset=utf-8";
    if (strcasecmp(extension.c_str(), ".pdf") == 0) return "application/pdf";
    return "application/octet-stream";
}

}  // namespace

bool openUrl(const std::string& url) {
    if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://"))
        return brivolenOpenInNewTab(url.c_str()) != 0;
    if (startsWithNoCase(url, "tel:") || startsWithNoCase(url, "mailto:") ||
        startsWithNoCase(url, "sms:"))
        return brivolenOpenInPage(url.c_str()) != 0;
    core::log("nothing in the browser opens " + url);
    return false;
}

bool downloadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        core::log("download: cannot read " + path);
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    if (in.bad()) {
        core::log("download: cannot read " + path);
        return false;
    }
    const std::filesystem::path file(path);
    // Only the last part of the path becomes the download's name: "a/b.csv" is offered as "b.csv".
    const std::string name = file.filename().string();
    if (brivolenDownload(name.c_str(), typeOf(file), bytes.data(),
                         static_cast<int>(bytes.size())) == 0) {
        core::log("download: the browser did not take " + name);
        return false;
    }
    return true;
}

}  // namespace engine::system::web
