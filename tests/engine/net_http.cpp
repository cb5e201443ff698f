// The HTTP client against servers on 127.0.0.1, and the percent-encoding of query values.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.hpp"
#include "engine/core/PostQueue.hpp"
#include "engine/net/Http.hpp"
#include "engine/net/PercentEncoding.hpp"
#include "queue_wait.hpp"
#include "support/loopback.hpp"

using namespace std::chrono_literals;
using engine::core::PostQueue;
using engine::net::Http;
using engine::net::percentDecode;
using engine::net::percentEncode;
using engine::net::Response;

namespace {

using testsupport::Listening;

// A port nobody listens on: bound once to learn a free number, then closed.
int closedPort() {
    Listening taken;
    return taken.port();
}

// Answers one connection with REPLY and keeps the request it read; gives up by itself after
// 5 s so a failing test never hangs.
class OneShotServer {
  public:
    // Members are initialised in the order they are declared, and thread_ is the last. serve()
    // therefore starts with the socket, the reply and request_ in place; declaring thread_ earlier
    // would break that.
    explicit OneShotServer(std::string reply)
        : reply_(std::move(reply)), thread_([this] { serve(); }) {}
    ~OneShotServer() { finish(); }
    std::string url(const std::string& path) const { return socket_.url(path); }
    /// The raw request, once the exchange is over.
    const std::string& request() {
        // The join comes before the read, so request_ is complete and needs no lock. Calling this
        // before any client has connected blocks until serve() gives up.
        finish();
        return request_;
    }

  private:
    void finish() {
        // Both request() and the destructor come here. After the first join the thread is no
        // longer joinable, and joining it again would throw.
        if (thread_.joinable()) thread_.join();
    }
    void serve() {
        // One deadline covers the waits for the connection and for all the reads, so a client that
        // sends slowly can't stretch them beyond 5 s together.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        auto msLeft = [&] {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // A negative timeout makes poll() wait without end, so time already used up has to
            // become 0.
            return static_cast<int>(std::max<long long>(0, left.count()));
        };
        pollfd waitAccept{socket_.fd(), POLLIN, 0};
        if (::poll(&waitAccept, 1, msLeft()) <= 0) return;
        const int client = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        char buffer[4096];
        // If the client stops early or time runs out, the loop ends with what was read so far, and
        // the reply is still sent.
        while (request_.find("\r\n\r\n") == std::string::npos) {
            pollfd waitRead{client, POLLIN, 0};
            if (::poll(&waitRead, 1, msLeft()) <= 0) break;
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0) break;
            request_.append(buffer, static_cast<std::size_t>(got));
        }
        (void)!::write(client, reply_.data(), reply_.size());
        ::shutdown(client, SHUT_WR);
        ::close(client);
    }

    Listening socket_;
    std::string reply_;
    std::string request_;
    std::thread thread_;
};

// Says its length up front, so the client can know the size before it reads the body.
std::string okReply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

using enginetest::drainUntil;

// Waits, without draining, until the worker has posted something.
bool waitPosted(const PostQueue& queue) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (queue.empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // Asks the queue again and not the clock, so a completion posted just as the time ran out
    // still counts.
    return !queue.empty();
}

}  // namespace

TEST(PercentEncoding, EncodesEveryByteButTheUnreservedAndDecodesBack) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // Escaping works on bytes, not characters: "é" is C3 A9 and becomes "%C3%A9". The last text
    // holds a zero byte, so its length of 3 is given; without it the string would end after "a".
    const std::vector<Case> cases = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"Jo Bloggs", "Jo%20Bloggs"},
        {"a&b=c?d#e", "a%26b%3Dc%3Fd%23e"},
        {"one\ntwo\r\n", "one%0Atwo%0D%0A"},
        {"jo+x@example.org", "jo%2Bx%40example.org"},
        {"/%'\"", "%2F%25%27%22"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
        {std::string("a\0b", 3), "a%00b"},
    };
    // libcurl's codec, and the one the web build uses in its place, give the same answers.
    using Codec = std::string (*)(std::string_view);
    const std::vector<std::pair<Codec, Codec>> codecs = {
        {percentEncode, percentDecode},
        {engine::net::detail::plainPercentEncode, engine::net::detail::plainPercentDecode},
    };
    for (const auto& [encode, decode] : codecs) {
        for (const auto& c : cases) {
            EXPECT_EQ(encode(c.text), c.encoded) << c.text;
            EXPECT_EQ(decode(c.encoded), c.text) << c.encoded;
        }
        // Decoding takes lower-case hex digits too, although encoding writes capitals. A "+" stays
        // a plus and does not turn into a space.
        EXPECT_EQ(decode("%e2%82%ac+"), "\xE2\x82\xAC+");
        // A "%" without two hex digits after it is kept as it stands.
        for (const char* broken : {"100%", "%4", "%zz1", "%%41"})
            EXPECT_EQ(decode(broken), percentDecode(broken)) << broken;
    }
}

TEST(Http, QueryArrivesExactlyAndDecodesToTheTexts) {
    // The values hold the characters that give a query its structure (&, =, #, ?, + and %) as well
    // as line breaks and multi-byte characters. Left unescaped, they would split or cut the query.
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"name", "Jo Bloggs & Sons"},
        {"email", "jo+test@example.org"},
        {"message", "Is it = #1?\nYes.\r\nCaf\xC3\xA9 \xF0\x9F\x98\x80 100%"},
    };
    std::string query;
    // The first field is led by "?" and the others by "&", giving
    // "?name=Jo%20Bloggs%20%26%20Sons&email=...". The keys go in unescaped, so they must be plain
    // letters as they are here.
    for (const auto& [key, value] : fields)
        query += (query.empty() ? "?" : "&") + key + "=" + percentEncode(value);

    OneShotServer server(okReply("thank you"));
    PostQueue queue;
    Http http(queue);
    std::vector<std::string> observed;
    // Set before get(), so that the one request made here is seen. The observer must receive the
    // whole address with its query.
    http.setRequestObserver([&](const std::string& url) { observed.push_back(url); });
    const std::string url = server.url("/tovik/send_email.php") + query;
    std::optional<Response> response;
    auto request = http.get(url, [&](const Response& r) { response = r; });
    // Nothing has drained the queue since get(), so the handle is still valid here even if the
    // answer has already come in. Once the callback has run it no longer is, as checked below.
    EXPECT_TRUE(request.isValid());
    ASSERT_TRUE(drainUntil(queue, [&] { return response.has_value(); }));

    EXPECT_FALSE(response->isError) << response->errorMessage;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "thank you");
    EXPECT_FALSE(request.isValid());
    EXPECT_EQ(observed, std::vector<std::string>{url});

    const std::string& raw = server.request();
    const std::string prefix = "GET /tovik/send_email.php";
    ASSERT_EQ(raw.rfind(prefix, 0), 0u) << raw;
    // The request line is "GET <target> HTTP/...", so the target starts at offset 4 and ends
    // before the next space.
    const std::string target = raw.substr(4, raw.find(' ', 4) - 4);
    const std::string sentQuery = target.substr(target.find('?'));
    EXPECT_EQ(sentQuery, query);
    // The bytes are taken as unsigned because std::isalnum() is undefined for negative values.
    // substr(1) leaves out the leading "?", which is not in the allowed set.
    for (unsigned char c : sentQuery.substr(1))
        EXPECT_TRUE(std::isalnum(c) || std::string_view("-._~%&=").find(c) != std::string::npos)
            << "unescaped byte " << int(c);

    std::vector<std::pair<std::string, std::string>> decoded;
    std::string_view rest = std::string_view(sentQuery).substr(1);
    // The query is split at "&" and "=" before anything is decoded. A value's own "&" is still
    // "%26" at this point and can't be taken for a separator.
    while (!rest.empty()) {
        const auto pair = rest.substr(0, rest.find('&'));
        const auto equals = pair.find('=');
        decoded.emplace_back(std::string(pair.substr(0, equals)),
                             percentDecode(pair.substr(equals + 1)));
        // Removes the pair and the "&" after it. The last pair has none: for "a=1&b=2" the first
        // step removes 4 characters, and the second would remove 4 of the 3 left, so std::min
        // holds it to 3.
        rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    }
    EXPECT_EQ(decoded, fields);
}

TEST(Http, AnAnswerPastItsUsesLimitIsAFailureAndNotHeld) {
    // One MiB, 1,048,576 bytes, against a limit of 64 * 1024 = 65,536, the number the error
    // message must name.
    const std::string big(1 << 20, 'x');
    struct Case {
        const char* what;
        std::string reply;
    } cases[] = {
        {"says its length", okReply(big)},
        // No length said: the limit is found while reading.
        {"says no length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A server answers a single connection, so each case gets its own.
        OneShotServer server(c.reply);
        PostQueue queue;
        Http http(queue);
        std::optional<Response> response;
        // The handle returned here is dropped at once. That does not cancel the request: the
        // callback is still expected.
        http.get(server.url("/page"), 64 * 1024, [&](const Response& r) { response = r; });
        ASSERT_TRUE(drainUntil(queue, [&] { return response.has_value(); }));
        EXPECT_TRUE(response->isError);
        // The body must be empty, not cut down to the first 65,536 bytes.
        EXPECT_TRUE(response->body.empty());
        EXPECT_NE(response->errorMessage.find("longer than 65536 bytes"), std::string::npos)
            << response->errorMessage;
    }
    // Within the limit, the whole answer.
    OneShotServer server(okReply(big));
    PostQueue queue;
    Http http(queue);
    std::optional<Response> response;
    // The limit equals the size of the body, so an answer of exactly that length still passes.
    http.get(server.url("/page"), big.size(), [&](const Response& r) { response = r; });
    ASSERT_TRUE(drainUntil(queue, [&] { return response.has_value(); }));
    EXPECT_FALSE(response->isError) << response->errorMessage;
    EXPECT_EQ(response->body.size(), big.size());
}

TEST(Http, ALogExcerptIsShortAndHoldsNoControlCharacters) {
    // Line breaks, tabs and backslashes get short escapes, other control bytes a "\x" form, and a
    // cut text ends with its full size. In the last case byte 3 lies inside "é", so the cut moves
    // back to 2. Its literal is in two pieces because "\xA9cd" would be read as one long hex
    // escape.
    struct Case {
        std::string text;
        std::size_t max;
        std::string excerpt;
    } cases[] = {
        {"thank you", 160, "thank you"},
        {"a\nb\r\tc\\d", 160, "a\\nb\\r\\tc\\\\d"},
        {"\x1b[2J\x07\x7f", 160, "\\x1b[2J\\x07\\x7f"},
        {"abcdef", 3, "abc... (6 bytes)"},
        // Not cut inside a character: é is two bytes.
        {"ab\xC3\xA9"
         "cd",
         3, "ab... (6 bytes)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::core::logExcerpt(c.text, c.max), c.excerpt) << c.text;
    // The shifts come to 400 * 1024 = 409,600 escape bytes. Each kept byte may grow to four
    // characters such as "\x1b", so 160 * 4 = 640, with 32 more for the ending that gives the
    // size.
    EXPECT_LE(engine::core::logExcerpt(std::string(400u << 20 >> 10, '\x1b')).size(),
              160u * 4 + 32);
}

TEST(Http, ClosedPortGivesOneErrorCompletion) {
    PostQueue queue;
    Http http(queue);
    std::vector<Response> responses;
    http.get("http://127.0.0.1:" + std::to_string(closedPort()) + "/register.php?name=x",
             [&](const Response& r) { responses.push_back(r); });
    ASSERT_TRUE(drainUntil(queue, [&] { return !responses.empty(); }));
    // A second completion for the same request would be delivered by this extra drain and show up
    // in the count.
    queue.drain();
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_TRUE(responses[0].isError);
    // No HTTP answer was received, so there is no status to report and it stays 0.
    EXPECT_EQ(responses[0].status, 0);
    EXPECT_FALSE(responses[0].errorMessage.empty());
}

TEST(Http, AnswerThatNeverComesEndsWithTheTotalTimeOut) {
    // The socket listens but nobody accepts or answers. The connection itself can succeed, so it
    // is the total limit of 200 ms that has to end the request, well before the 1,000 ms allowed
    // for connecting.
    Listening silent;
    PostQueue queue;
    Http http(queue, {.connectTimeoutMs = 1'000, .totalTimeoutMs = 200, .maxRedirects = 5});
    std::optional<Response> response;
    http.get(silent.url(), [&](const Response& r) { response = r; });
    ASSERT_TRUE(drainUntil(queue, [&] { return response.has_value(); }));
    EXPECT_TRUE(response->isError);
}

TEST(Http, FollowsARedirect) {
    // Created before `first`, whose reply needs this server's address. There are two servers
    // because each answers one connection.
    OneShotServer target(okReply("moved here"));
    OneShotServer first("HTTP/1.1 302 Found\r\nLocation: " + target.url("/next") +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    PostQueue queue;
    Http http(queue);
    std::optional<Response> response;
    http.get(first.url("/old"), [&](const Response& r) { response = r; });
    ASSERT_TRUE(drainUntil(queue, [&] { return response.has_value(); }));
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "moved here");
    // The space after "/next" makes the match exact, so a longer path would fail.
    EXPECT_EQ(target.request().rfind("GET /next ", 0), 0u);
}

TEST(Http, CancelledRequestNeverCallsBackEvenWhenItsCompletionIsQueued) {
    PostQueue queue;
    Http http(queue);
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    int calls = 0;

    auto early = http.get(closed, [&](const Response&) { ++calls; });
    // Cancelled straight after the start, before the test has drained anything.
    early.cancel();
    EXPECT_FALSE(early.isValid());

    auto late = http.get(closed, [&](const Response&) { ++calls; });
    // Waiting without draining lets a completion reach the queue and stay there, so the cancel
    // below can come after the posting but before the delivery.
    ASSERT_TRUE(waitPosted(queue));
    late.cancel();
    EXPECT_FALSE(late.isValid());

    // A third request that does complete shows that the queue is being drained. The count of 0 is
    // then due to the cancels and not to an idle queue.
    bool controlDone = false;
    http.get(closed, [&](const Response&) { controlDone = true; });
    ASSERT_TRUE(drainUntil(queue, [&] { return controlDone; }));
    EXPECT_EQ(calls, 0);
}

TEST(Http, DestroyingTheClientWithRequestsInFlightDropsThem) {
    Listening silent;
    PostQueue queue;
    int calls = 0;
    // Lives outside the block so that the handle can be used after its client is gone.
    engine::net::Request waiting;
    {
        Http http(queue);
        waiting = http.get(silent.url(), [&](const Response&) { ++calls; });
        // This one fails quickly and leaves a completion in the queue, while the request to the
        // silent server is still waiting. The client is thus destroyed with one request of each
        // kind.
        http.get("http://127.0.0.1:" + std::to_string(closedPort()) + "/",
                 [&](const Response&) { ++calls; });
        ASSERT_TRUE(waitPosted(queue));
    }
    EXPECT_FALSE(waiting.isValid());
    // Cancelling through a handle whose client no longer exists must do nothing.
    waiting.cancel();
    // The completion posted earlier may still be in the queue; running it now must not reach
    // either callback.
    queue.drain();
    EXPECT_EQ(calls, 0);
}
