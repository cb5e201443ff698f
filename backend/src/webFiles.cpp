/*
 * Resolves a web path to a file on disk and describes the reply, without ever opening the file.
 * The constructor fixes the folder's real place once, and find() decodes the path, checks it piece
 * by piece, then has regularInside() confirm where the file really lies. Only after that are the
 * type, cache rule and entity tag filled in, so an early return leaves the default 404. The gzip
 * copy is looked up last, and replaces the plain file's path, size and time.
 */
#include "webFiles.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "submission.hpp"

namespace backend {
namespace fs = std::filesystem;

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The page, the service worker and the manifest name every other file, so a browser asks for
// them again on each visit; the rest change only with a new version, which the service worker
// fetches under its own cache.
bool alwaysRevalidated(std::string_view name) {
    // The length test keeps the subtraction from wrapping on short names; ".webmanifest" is itself
    // 12 characters.
    return name == "index.html" || name == "sw.js" ||
           (name.size() > 12 && name.substr(name.size() - 12) == ".webmanifest");
}

struct Regular {
    bool ok = false;
    std::uintmax_t size = 0;
    long long mtimeNs = 0;
};

// The file at `p` when it is a regular file whose real place is inside `root`.
Regular regularInside(const fs::path& root, const fs::path& p) {
    // `root` must already be canonical, since the comparison is purely on path text. With root
    // /srv/web, a link leading to /etc/x gives ../../etc/x and is refused, as is a sibling such as
    // /srv/web2/x. A missing file fails in canonical() and also comes back with ok false.
    std::error_code ec;
    fs::path real = fs::canonical(p, ec);
    if (ec) return {};
    auto rel = real.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return {};
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {true, static_cast<std::uintmax_t>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

}  // namespace

std::string contentTypeOf(std::string_view name) {
    static const std::array<std::pair<std::string_view, std::string_view>, 22> types = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".wasm", "application/wasm"},
        {".webmanifest", "application/manifest+json"},
        {".data", "application/octet-stream"},
        {".json", "application/json"},
        {".css", "text/css; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".webp", "image/webp"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".ttf", "font/ttf"},
        {".woff2", "font/woff2"},
        {".pdf", "application/pdf"},
        {".xml", "application/xml"},
    }};
    // Only the last dot counts and case is ignored: "App.min.JS" looks up ".js".
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::string ext = lower(name.substr(dot));
        for (const auto& [e, type] : types)
            if (e == ext) return std::string(type);
    }
    return "application/octet-stream";
}

// Goes through the comma-separated items and lets a named gzip settle the answer at once, whatever
// "*" said before it. So "*, gzip;q=0" is false, while "br, *;q=0.5" is true. An empty value gives
// false.
bool acceptsGzip(std::string_view value) {
    bool named = false, any = false;
    while (!value.empty()) {
        auto comma = value.find(',');
        std::string_view item = value.substr(0, comma);
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        auto semi = item.find(';');
        std::string coding = lower(trim(item.substr(0, semi)));
        bool allowed = true;
        if (semi != std::string_view::npos) {
            std::string params = lower(item.substr(semi + 1));
            auto q = params.find("q=");
            if (q != std::string::npos) {
                std::string_view w = trim(std::string_view(params).substr(q + 2));
                // "q=0", "q=0.0", "q=0.000" refuse; any other weight accepts.
                allowed = !(w.size() >= 1 && w[0] == '0' &&
                            w.find_first_not_of("0.", 0) == std::string_view::npos);
            }
        }
        if (coding == "gzip" || coding == "x-gzip") {
            named = true;
            if (!allowed) return false;
            return true;
        }
        if (coding == "*") any = allowed;
    }
    return !named && any;
}

WebFolder::WebFolder(const fs::path& root) {
    std::error_code ec;
    fs::path real = fs::canonical(root, ec);
    // On failure root_ stays empty, which is what ok() tests.
    if (!ec && fs::is_directory(real, ec)) root_ = real;
}

WebFile WebFolder::find(std::string_view rawPath, std::string_view acceptEncoding,
                        std::string_view ifNoneMatch) const {
    WebFile out;
    std::string path;
    // Decoding comes before the split, so an encoded slash separates pieces and encoded dots meet
    // the same checks as plain ones.
    if (!strictPercentDecode(rawPath, path)) {
        out.status = 400;
        out.reason = "malformed percent-encoding in the path";
        return out;
    }
    if (path.empty() || path.front() != '/') return out;
    if (path.back() == '/') path += "index.html";
    // Each piece is a plain name: no "..", no ".", no dotfile, nothing a file name cannot hold.
    fs::path rel;
    // A view into `path`, which must not change until the loop ends.
    std::string_view rest = std::string_view(path).substr(1);
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view piece = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // An empty piece, as in "/a//b", ends in 404. The explicit length 2 keeps the NUL in the
        // set, where a bare literal would end at it.
        if (piece.empty() || piece.front() == '.' ||
            piece.find_first_of(std::string_view("\0\\", 2)) != std::string_view::npos)
            return out;
        rel /= std::string(piece);
    }
    if (rel.empty() || !ok()) return out;
    const fs::path file = root_ / rel;
    Regular plain = regularInside(root_, file);
    // The plain file must exist even if a ".gz" copy does.
    if (!plain.ok) return out;

    const std::string name = rel.filename().string();
    out.status = 200;
    // Taken from the plain name, so a compressed "app.js" is still sent as JavaScript.
    out.contentType = contentTypeOf(name);
    out.cacheControl = alwaysRevalidated(name) ? "no-cache" : "public, max-age=31536000";
    out.path = file;
    out.size = plain.size;
    Regular sent = plain;
    if (acceptsGzip(acceptEncoding)) {
        fs::path gz = file;
        gz += ".gz";
        Regular packed = regularInside(root_, gz);
        if (packed.ok) {
            out.path = gz;
            out.size = packed.size;
            out.gzip = true;
            sent = packed;
        }
    }
    // A 1200-byte copy changed at 5 s gets "1200-5000000000-gz", so the two forms never share a
    // tag.
    out.etag = "\"" + std::to_string(sent.size) + "-" + std::to_string(sent.mtimeNs) +
               (out.gzip ? "-gz" : "") + "\"";
    if (!ifNoneMatch.empty()) {
        std::string_view list = ifNoneMatch;
        while (!list.empty()) {
            auto comma = list.find(',');
            std::string_view tag = trim(list.substr(0, comma));
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            // Weak tags compare equal to strong ones here.
            if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
            if (tag == out.etag || tag == "*") {
                out.status = 304;
                break;
            }
        }
    }
    return out;
}

}  // namespace backend
