// The web app served from a folder: which files a path reaches, their types, the gzip copies and
// cache headers, and the back end serving them beside the forms and the trust's page.
#include <gtest/gtest.h>

#include <fstream>

#include "backend_process.hpp"
#include "raw_http.hpp"
#include "webFiles.hpp"

using backendtest::TempDir;
namespace fs = std::filesystem;

namespace {

// Makes the folders above the file too, so callers can name nested paths directly. The stream is a
// temporary and closes at the end of its statement, so the file is complete when the function
// returns.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A small site as web/package leaves it, with a secret beside it that no path may reach.
struct Site {
    // Must stay above root: members are initialised in the order they are declared, and root is
    // built from dir.path.
    TempDir dir;
    fs::path root = dir.path / "site";
    Site() {
        write(root / "index.html", "<canvas id=\"canvas\"></canvas>");
        write(root / "brivolen.wasm", "\0asm-plain");
        // Not real gzip data, just a marker. A test that gets these bytes back knows that the copy
        // was sent as it stands.
        write(root / "brivolen.wasm.gz", "gz-bytes");
        write(root / "brivolen.js", "var Module;");
        write(root / "sw.js", "self.addEventListener('fetch', () => {});");
        write(root / "app.webmanifest", "{}");
        write(root / "tracks" / "Calm Sea.mp3", "ID3");
        write(root / ".env", "secret");
        write(root / "icons" / ".hidden.png", "x");
        write(dir.path / "outside.txt", "secret");
        // Two links lead out of the folder, one to a file and one to the parent folder, and must
        // not be followed. The third stays inside and is served, so links are judged by where they
        // end and not refused as such.
        fs::create_symlink(dir.path / "outside.txt", root / "link.txt");
        fs::create_directory_symlink(dir.path, root / "up");
        fs::create_symlink(root / "brivolen.js", root / "alias.js");
    }
};

}  // namespace

TEST(WebFolder, ServesOnlyTheFolderGivingEachItsTypeAndCache) {
    Site site;
    backend::WebFolder web(site.root);
    ASSERT_TRUE(web.ok());
    // For a refused path the last three fields are null. For a served one, a null cache means only
    // that the header is not checked.
    struct Case {
        const char* path;
        int status;
        const char* file;  // served file, relative to the folder
        const char* type;
        const char* cache;
    } cases[] = {
        {"/", 200, "index.html", "text/html; charset=utf-8", "no-cache"},
        {"/index.html", 200, "index.html", "text/html; charset=utf-8", "no-cache"},
        {"/sw.js", 200, "sw.js", "text/javascript", "no-cache"},
        {"/app.webmanifest", 200, "app.webmanifest", "application/manifest+json", "no-cache"},
        {"/brivolen.js", 200, "brivolen.js", "text/javascript", "public, max-age=31536000"},
        {"/brivolen.wasm", 200, "brivolen.wasm", "application/wasm", "public, max-age=31536000"},
        {"/tracks/Calm%20Sea.mp3", 200, "tracks/Calm Sea.mp3", "audio/mpeg", nullptr},
        {"/alias.js", 200, "alias.js", "text/javascript", nullptr},  // a link inside is fine
        {"/missing.js", 404, nullptr, nullptr, nullptr},
        {"/tracks", 404, nullptr, nullptr, nullptr},  // a folder is not a file
        {"/../outside.txt", 404, nullptr, nullptr, nullptr},
        {"/tracks/%2e%2e/%2e%2e/outside.txt", 404, nullptr, nullptr, nullptr},
        {"/tracks/..%2f..%2foutside.txt", 404, nullptr, nullptr, nullptr},
        {"/link.txt", 404, nullptr, nullptr, nullptr},
        {"/up/outside.txt", 404, nullptr, nullptr, nullptr},
        {"/.env", 404, nullptr, nullptr, nullptr},
        {"/icons/.hidden.png", 404, nullptr, nullptr, nullptr},
        {"//index.html", 404, nullptr, nullptr, nullptr},
        {"/index.html%00.js", 404, nullptr, nullptr, nullptr},
        {"/brivolen%zz.js", 400, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // The paths with %2e and %2f turn into ".." and "/" once decoded, so they are caught only
        // if the folder is guarded after decoding. A broken escape is a malformed request and gets
        // 400, while everything out of reach gets the same 404 as a file that does not exist.
        backend::WebFile f = web.find(c.path);
        EXPECT_EQ(f.status, c.status) << c.path;
        // Has to come before the checks below, which would otherwise build a path from a null
        // pointer.
        if (c.status != 200) continue;
        // For /alias.js this is the path of the link itself, not of the brivolen.js it points to.
        EXPECT_EQ(f.path, web.root() / c.file) << c.path;
        EXPECT_EQ(f.contentType, c.type) << c.path;
        if (c.cache) {
            EXPECT_EQ(f.cacheControl, c.cache) << c.path;
        }
        // No accepted encoding was passed to find, so even brivolen.wasm, which has a .gz beside
        // it, comes as the plain file.
        EXPECT_FALSE(f.gzip) << c.path;
    }
}

TEST(WebFolder, SendsTheGzipCopyOnlyToClientsThatTakeIt) {
    Site site;
    backend::WebFolder web(site.root);
    // The name of an encoding is matched without regard to case, and a weight of q=0 means
    // refused. A star covers gzip only where gzip is not named itself, so "gzip;q=0, *" still gets
    // the plain file.
    struct Case {
        const char* acceptEncoding;
        bool gzip;
    } cases[] = {{"", false},
                 {"gzip, deflate, br", true},
                 {"br;q=1.0, GZIP;q=0.5", true},
                 {"gzip;q=0", false},
                 {"*", true},
                 {"gzip;q=0, *", false},
                 {"deflate", false}};
    for (const auto& c : cases) {
        backend::WebFile f = web.find("/brivolen.wasm", c.acceptEncoding);
        EXPECT_EQ(f.gzip, c.gzip) << c.acceptEncoding;
        EXPECT_EQ(f.path.filename(), c.gzip ? "brivolen.wasm.gz" : "brivolen.wasm");
        // A type taken from the .gz name would be wrong here: the client unpacks the body and
        // needs to know what is inside.
        EXPECT_EQ(f.contentType, "application/wasm") << "the type is the original's";
    }
    EXPECT_FALSE(web.find("/brivolen.js", "gzip").gzip) << "no copy beside it: the file itself";

    // A copy and the original are different bodies, so they carry different tags.
    auto plain = web.find("/brivolen.wasm"), packed = web.find("/brivolen.wasm", "gzip");
    EXPECT_NE(plain.etag, packed.etag);
    // The tag is compared with that of the variant this client would get. The same tag from a
    // client that takes no gzip names a body it is not being offered, so the next line expects the
    // file in full.
    EXPECT_EQ(web.find("/brivolen.wasm", "gzip", packed.etag).status, 304);
    EXPECT_EQ(web.find("/brivolen.wasm", "", packed.etag).status, 200);
}

TEST(BackendWeb, ServesTheAppBesideTheFormsAndTheTrustsPage) {
    Site site;
    // With --web the root path belongs to the app, and the trust's page is found under /trust/
    // instead. The burst of 2 is kept small for the last checks of the test.
    backendtest::Backend server((site.dir.path / "s.db3").string(),
                                {"--web", site.root.string(), "--burst", "2"});
    ASSERT_TRUE(server.up());
    const int port = server.port();
    using backendtest::rawGet;

    auto index = rawGet(port, "/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.body, "<canvas id=\"canvas\"></canvas>");
    EXPECT_EQ(index.header("cache-control"), "no-cache");

    auto wasm = rawGet(port, "/brivolen.wasm", "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(wasm.status, 200);
    // The raw client does not unpack the body, so the bytes of the copy can be compared directly.
    EXPECT_EQ(wasm.body, "gz-bytes");
    EXPECT_EQ(wasm.header("content-type"), "application/wasm");
    EXPECT_EQ(wasm.header("content-encoding"), "gzip");
    // Without this header a shared cache could hand the gzip body to a client that cannot read it.
    EXPECT_EQ(wasm.header("vary"), "Accept-Encoding");
    // Sends back the tag just received, as a browser does when it checks its cached copy; 304
    // tells it to keep that copy and carries no body.
    auto again = rawGet(port, "/brivolen.wasm",
                        "Accept-Encoding: gzip\r\nIf-None-Match: " + wasm.header("etag") + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");

    // Repeats two of the folder's refusals over HTTP, since the server handles the path before the
    // folder sees it.
    EXPECT_EQ(rawGet(port, "/link.txt").status, 404);
    EXPECT_EQ(rawGet(port, "/%2e%2e/outside.txt").status, 404);

    auto trust = rawGet(port, "/trust/");
    EXPECT_EQ(trust.status, 200);
    EXPECT_NE(trust.body.find("<h1>About our trust</h1>"), std::string::npos);

    // A page load fetches many files at once: none of them spends the forms' budget of two.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(rawGet(port, "/brivolen.js").status, 200) << i;
    // Both tokens must still be there after ten files. The third form has to follow at once,
    // before the bucket gains a new token.
    EXPECT_EQ(rawGet(port, "/tovik/register.php?name=Ann&email=a%40b.co").status, 200);
    EXPECT_EQ(rawGet(port, "/tovik/register.php?name=Bo&email=b%40b.co").status, 200);
    EXPECT_EQ(rawGet(port, "/tovik/register.php?name=Cy&email=c%40b.co").status, 429);
}
