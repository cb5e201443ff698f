// The web view against a small HTTP server on 127.0.0.1: the page read into headings,
// paragraphs, lists and links, a tapped link loaded in the view, and a failed load reported.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/native/HtmlPage.hpp"
#include "engine/native/WebView.hpp"
#include "support/loopback.hpp"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// Serves up to `count` connections, each answered from `pages` by its path (404 otherwise), then
// stops; gives up by itself after 5 s so a failing test never hangs.
class PageServer {
  public:
    // The thread starts in the body, after pages_ and socket_ have been constructed, so serveOne()
    // finds both ready. The port is fixed by then too, so a test may call url() at once.
    PageServer(std::map<std::string, std::string> pages, int count) : pages_(std::move(pages)) {
        thread_ = std::thread([this, count] {
            for (int i = 0; i < count; ++i) serveOne();
        });
    }
    // Waits for the thread, which makes `count` rounds of serveOne(). A round that gets no
    // connection lasts its full 5 s poll, so a test that connects fewer times than it announced
    // ends slowly. With a count of 0 the thread ends at once and there is no wait.
    ~PageServer() { thread_.join(); }
    std::string url(const std::string& path) const { return socket_.url(path); }
    int port() const { return socket_.port(); }

  private:
    void serveOne() {
        pollfd p{socket_.fd(), POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return;
        int client = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::string request;
        char buf[2048];
        // The headers may arrive in several pieces, so reading goes on until the blank line that
        // ends them. A request body is not waited for, which is enough for GET.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd r{client, POLLIN, 0};
            if (::poll(&r, 1, 5000) <= 0) break;
            ssize_t got = ::read(client, buf, sizeof buf);
            if (got <= 0) break;
            request.append(buf, static_cast<size_t>(got));
        }
        // Offset 4 skips "GET ". For "GET /next.html HTTP/1.1" the next space is at 14, so 14 - 4
        // = 10 characters are taken: "/next.html". A query would stay part of the path and so of
        // the key looked up in `pages`.
        std::string path = request.substr(4, request.find(' ', 4) - 4);
        auto it = pages_.find(path);
        std::string body = it != pages_.end() ? it->second : "<h1>Not here</h1>";
        // Content-Length is counted in bytes, so a page with "Ü" in UTF-8 counts two for it. The
        // reply says close because a connection gets one answer.
        std::string reply =
            std::string(it != pages_.end() ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
            "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        (void)!::write(client, reply.data(), reply.size());
        ::shutdown(client, SHUT_WR);
        ::close(client);
    }
    // The server thread reads this without a lock, which holds as long as nothing changes it after
    // the constructor.
    std::map<std::string, std::string> pages_;
    testsupport::Listening socket_;
    std::thread thread_;
};

// The order of the members matters: newWebView() is given no host, so `host` has to be constructed
// before `web`.
struct Web : ::testing::Test {
    host::headless::HeadlessHost host{*system::presetProfile("phone"), 0, 1};
    std::vector<native::WebEvent> events;
    // The first two numbers are the centre and the last two the size. The top left corner is
    // therefore 160 - 320/2 = 0 and 300 - 400/2 = 100, which the dump shows as x=0 y=100.
    std::shared_ptr<native::WebView> web = native::newWebView(160, 300, 320, 400);

    void SetUp() override {
        web->setListener([this](const native::WebEvent& e) { events.push_back(e); });
    }
    // Runs frames while the network thread works: until the load ended, at most 5 s.
    bool waitForLoad() {
        // A steady clock keeps the limit at 5 s of real time, whatever the host's own time does.
        // The loop advances a frame before it looks at isLoading(), so a load that is already over
        // still gets one frame.
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            host.advance(1000.0 / 60);
            if (!web->isLoading()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    std::string textsDumped() {
        std::string d = host.dump(), out;
        // The newline in the pattern makes "web " match at the start of a line and not inside some
        // text; at + 1 then drops it. The result runs to the end of the dump, and is empty when
        // the dump has no such line.
        size_t at = d.find("\nweb ");
        return at == std::string::npos ? "" : d.substr(at + 1);
    }
};

// Each part has a check below: an entity in the title, style and script text that must not show, a
// heading broken by spaces and a newline, and a link relative to the server.
const char* const homePage = R"(<!DOCTYPE html>
<html><head><title>Trust &amp; you</title><style>h1 { color: red }</style></head>
<body><script>document.write("never shown")</script>
<h1>About   our
 Trust</h1>
<p>Read <a href="/next.html">more</a>. We care for <b>people</b> in the region.</p>
<ul><li>First point</li><li>Second point</li></ul>
</body></html>)";

TEST_F(Web, ShowsTheHeadingOfAPageFromAServerAndFollowsALink) {
    // Two connections are announced, one for the home page and one for the page behind the link.
    PageServer server(
        {{"/", homePage},
         {"/next.html", "<title>Next</title><h2>Second page — Über uns</h2><p>More.</p>"}},
        2);
    web->request(server.url("/"));
    ASSERT_TRUE(web->isLoading());
    ASSERT_TRUE(waitForLoad());
    // The count is asserted before the entries are read, since events[1] would be out of range if
    // the load had reported less.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].phase, native::WebPhase::started);
    EXPECT_EQ(events[1].phase, native::WebPhase::loaded);
    EXPECT_EQ(events[1].errorCode, 0);
    EXPECT_EQ(web->title(), "Trust & you");

    std::string dumped = textsDumped();
    // rfind with position 0 can match at the very start and nowhere else, so this is a "starts
    // with" test on the view's own line.
    EXPECT_EQ(
        dumped.rfind("web \"Trust & you\" url=" + server.url("/") + " x=0 y=100 w=320 h=400\n", 0),
        0u)
        << dumped;
    EXPECT_NE(dumped.find("  text \"About our Trust\" x="), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("  text \"people\""), std::string::npos) << dumped;
    // The page says "/next.html"; the dump must show it resolved against the address the page came
    // from.
    EXPECT_NE(dumped.find("  text \"more\" link=" + server.url("/next.html")), std::string::npos)
        << dumped;
    EXPECT_NE(dumped.find("  text \"Second point\""), std::string::npos) << dumped;
    EXPECT_EQ(dumped.find("never shown"), std::string::npos);
    EXPECT_EQ(dumped.find("color"), std::string::npos);

    // A tap on the link loads its page in the view. A local server may answer within the
    // tap's own frame, so the load is seen by its start, not by it still running.
    size_t before = events.size();
    // The home page has a single link, so this makes one tap, in the middle of the link's bounds.
    for (auto& t : web->pageTexts())
        if (!t.link.empty())
            host.tap((t.bounds.xMin + t.bounds.xMax) / 2, (t.bounds.yMin + t.bounds.yMax) / 2);
    ASSERT_GT(events.size(), before);
    EXPECT_EQ(events[before].phase, native::WebPhase::started);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(web->url(), server.url("/next.html"));
    EXPECT_EQ(web->title(), "Next");
    EXPECT_NE(textsDumped().find("  text \"Second page — Über uns\""), std::string::npos);
}

TEST_F(Web, InABrowserALinkToAnotherSiteOpensInTheBrowser) {
    // A page may read only its own site there: the same site's link loads in the view, another
    // site's (another port counts) goes to the browser, as everywhere a non-web address does.
    PageServer server({{"/",
                        "<p><a href=\"http://example.org/x\">out</a> <a href=\"/next.html\">in</a>"
                        " <a href=\"mailto:a@b.org\">mail</a></p>"},
                       {"/next.html", "<title>Next</title>"}},
                      2);
    // This is set before the request, so the page is loaded and its links are tapped under the
    // browser's rules.
    host.engine().system.device.platformName = system::webPlatformName;
    web->request(server.url("/"));
    ASSERT_TRUE(waitForLoad());
    // The text must match exactly. A name that matches nothing taps nothing, and the checks after
    // it then fail.
    auto tapLink = [&](const std::string& text) {
        for (auto& t : web->pageTexts())
            if (t.text == text)
                host.tap((t.bounds.xMin + t.bounds.xMax) / 2, (t.bounds.yMin + t.bounds.yMax) / 2);
    };
    // The two links that leave the view go first, because "in" replaces the page they stand on.
    // The unchanged url() below shows that neither of them moved the view.
    tapLink("out");
    tapLink("mail");
    EXPECT_EQ(host.openedUrls,
              (std::vector<std::string>{"http://example.org/x", "mailto:a@b.org"}));
    EXPECT_EQ(web->url(), server.url("/"));
    tapLink("in");
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(web->url(), server.url("/next.html"));
}

TEST_F(Web, AClosedPortReportsAnErrorWithAMessage) {
    int port;
    {
        // With a count of 0 this server is used just for its port number. The inner block ends its
        // life before the request, so the connection finds nobody listening.
        PageServer taken({}, 0);
        port = taken.port();
    }
    web->request("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(waitForLoad());
    ASSERT_EQ(events.size(), 2u);
    // A failed load ends in the same phase as a good one. The error code tells them apart: 0 for
    // success, anything else for a failure.
    EXPECT_EQ(events[1].phase, native::WebPhase::loaded);
    EXPECT_NE(events[1].errorCode, 0);
    EXPECT_FALSE(events[1].errorMessage.empty());
    EXPECT_FALSE(web->isRemoved());
}

TEST_F(Web, AnAddressThatIsNotAWebPageFailsAtOnce) {
    web->request("file:///etc/passwd");
    // No frame has run since request(), so both the start and the failure were reported from
    // within that call.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].errorCode, native::webErrorBadAddress);
    EXPECT_FALSE(web->isLoading());
}

TEST_F(Web, RemovingTheViewWhileItLoadsDropsTheLoad) {
    // The server takes the connection and never answers.
    PageServer server({}, 0);
    web->request(server.url("/"));
    web->removeSelf();
    EXPECT_FALSE(web->isLoading());
    // Thirty frames of 20 ms give 600 ms of host time in which a late completion could show up.
    // The one event expected is the start.
    for (int i = 0; i < 30; ++i) host.advance(20);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(textsDumped(), "");
}

TEST(WebViewHandle, AViewHeldPastItsEngineGoesInert) {
    PageServer server({}, 0);
    // Declared outside the inner block so that the handle outlives the host, which goes away while
    // the load is still waiting for an answer.
    std::shared_ptr<native::WebView> kept;
    {
        host::headless::HeadlessHost host{*system::presetProfile("phone"), 0, 1};
        kept = native::newWebView(160, 240, 320, 480);
        kept->request(server.url("/"));
    }
    EXPECT_TRUE(kept->isRemoved());
    EXPECT_FALSE(kept->isLoading());
}

TEST(HtmlPage, ReadsBlocksRunsAndResolvedLinks) {
    auto page = native::parseHtml(
        "<html><head><base href='http://example.org/a/'></head><body>"
        "<h3>Title</h3><p>One <strong>bold</strong> word<br>next line</p>"
        "<ol><li>first</li><li><a href='../b?x=1'>second</a></li></ol><pre>  two\n  "
        "lines</pre></body></html>",
        "http://other.example/");
    // The heading, the paragraph, two list items and the preformatted text make five; the list
    // itself adds no block.
    ASSERT_EQ(page.blocks.size(), 5u);
    EXPECT_EQ(page.blocks[0].kind, native::HtmlBlock::Kind::heading);
    EXPECT_EQ(page.blocks[0].level, 3);
    auto& p = page.blocks[1].runs;
    ASSERT_EQ(p.size(), 4u);
    // The two runs are joined before comparing, so the test leaves open which of them holds the
    // space.
    EXPECT_EQ(p[0].text + p[1].text, "One bold");
    EXPECT_TRUE(p[1].bold);
    EXPECT_EQ(p[2].text, " word");
    // The line break becomes a newline at the front of the run after it and does not get a run of
    // its own.
    EXPECT_EQ(p[3].text, "\nnext line");
    EXPECT_EQ(page.blocks[3].bullet, "2.");
    EXPECT_EQ(page.blocks[3].runs[0].href, "http://example.org/b?x=1");
    EXPECT_EQ(page.blocks[4].runs[0].text, "  two\n  lines");
}

}  // namespace
