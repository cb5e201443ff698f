/*
 * Runs an HTTP server on one io_context: it accepts connections, parses one request at a time and
 * answers with a stored form, a health check, a page or a file. A connection's object lives as
 * long as some pending callback holds it, while the server's own list has weak pointers for
 * counting and stopping. Store calls go to a separate thread pool and their results are posted
 * back to the connection's strand, so a slow store does not hold up the network threads. bind
 * comes before run, which blocks until stop has drained the connections or the drain time has
 * passed.
 */
#include "server.hpp"

#include <sys/resource.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rateLimit.hpp"
#include "submission.hpp"
#include "webFiles.hpp"

namespace backend {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Uses gmtime_r because several threads call this, and gmtime would share one static result
// between them.
std::string utcNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Going through a duration of double keeps fractions: 0.5 becomes 500 ms, where a cast to whole
// seconds would give 0.
SteadyClock::duration seconds(double s) {
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(s));
}

// A request head (its line and headers) may be this long; the forms' longest query is far
// shorter (a feedback message of 5,000 bytes, encoded).
constexpr std::uint32_t headLimit = 32 * 1024;
// No route takes a body; one this small is read and ignored, a larger one refused.
constexpr std::uint64_t bodyLimit = 64 * 1024;

// A file on its way to the client.
struct FileReply {
    http::response<http::file_body> res;
    // The serializer refers to res, so res is declared first and the pair must not move while it
    // is being written; send holds it in a shared_ptr for that reason.
    http::serializer<false, http::file_body> sr{res};
    explicit FileReply(http::response<http::file_body>&& r) : res(std::move(r)) {}
};
struct TextReply {
    http::response<http::string_body> res;
    http::serializer<false, http::string_body> sr{res};
    explicit TextReply(http::response<http::string_body>&& r) : res(std::move(r)) {}
};

}  // namespace

const char* const aboutPage = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>About our trust</title></head>
<body>
<h1>About our trust</h1>
<p>Ferrowdale Mental Health Partnership ZUD Trust provides mental health care and support to
people of all ages across the region, in hospitals, in clinics and at home.</p>
<h2>What we do</h2>
<ul>
<li>Community mental health teams for adults and older people</li>
<li>Support for children and young people and their families</li>
<li>Crisis care, day and night</li>
<li>Talking therapies for anxiety, low mood and stress</li>
</ul>
<h2>Get involved</h2>
<p>Members help shape local mental health services. Use the app's membership form, or tell us
what you think of our services with its feedback form.</p>
</body></html>
)";

class Session;

// Holds what the connections share: the loop, the worker pool, the rate limit, the lists of open
// connections and the counters. Sessions reach it by reference, so it has to outlive them.
class BackendServer::Impl {
  public:
    // The parameter has been moved from by the time the later members are built, hence
    // this->options throughout. options is declared ahead of limit and web, which read it while
    // they are constructed.
    Impl(Store& store, ServerOptions options)
        : store(store),
          options(std::move(options)),
          limit(this->options.perMinute, this->options.burst),
          web(this->options.webRoot),
          workers(static_cast<std::size_t>(std::max(1, this->options.threads))),
          control(asio::make_strand(io)),
          acceptor(control),
          drainTimer(control),
          pollTimer(control),
          retryTimer(control) {
        // An empty value, or a file that cannot be opened, leaves log null, and logLine then
        // writes nothing. Only a file opened here is marked as owned, so stderr is not closed at
        // the end.
        if (this->options.accessLog == "-") {
            log = stderr;
        } else if (!this->options.accessLog.empty()) {
            log = std::fopen(this->options.accessLog.c_str(), "a");
            ownsLog = log != nullptr;
        }
        // Each connection is a descriptor: take all the system allows this process.
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
    }
    ~Impl() {
        // Waits for store calls still queued or running, since they use the store and this object
        // through their sessions.
        workers.join();
        if (ownsLog) std::fclose(log);
    }

    // Each step runs only if the one before it succeeded, and any failure gives -1. make_address
    // reads numeric addresses, so a host name fails here. The port is read back from the socket
    // because options.port may be 0.
    int bind() {
        beast::error_code ec;
        auto address = asio::ip::make_address(options.host, ec);
        if (ec) return -1;
        tcp::endpoint at(address, static_cast<unsigned short>(options.port));
        acceptor.open(at.protocol(), ec);
        // Lets a restarted server bind its port while connections of the previous run are still in
        // TIME_WAIT.
        if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor.bind(at, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) return -1;
        return acceptor.local_endpoint().port();
    }

    bool run() {
        if (!acceptor.is_open()) return false;
        // Must come before io.run(): a loop with no pending work returns at once.
        accept();
        std::vector<std::thread> threads;
        // Counts from 1 because the calling thread serves too: with ioThreads 2, one thread is
        // started here.
        for (int i = 1; i < options.ioThreads; ++i) threads.emplace_back([this] { io.run(); });
        io.run();
        for (auto& t : threads) t.join();
        // When the drain timer stopped the loop, a store call may still be running; this lets it
        // finish before run returns.
        workers.join();
        return true;
    }

    void stop();
    // Polls every 20 ms, on the control strand, until the last session has gone. Cancelling
    // drainTimer then leaves the loop without work, so io.run() returns by itself. stop has to arm
    // that timer before it calls this.
    void waitForLast() {
        bool none;
        {
            std::lock_guard lock(mutex);
            none = sessions.empty();
        }
        if (none) {
            drainTimer.cancel();
            return;
        }
        pollTimer.expires_after(std::chrono::milliseconds(20));
        pollTimer.async_wait([this](beast::error_code ec) {
            if (!ec) waitForLast();
        });
    }
    void accept();
    void accepted(tcp::socket socket);
    void forget(const std::string& address, Session* session);

    void count() {
        long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            SteadyClock::now().time_since_epoch())
                            .count();
        long long none = 0;
        // The swap succeeds only while firstNs is still 0, so of several threads answering at once
        // one sets the start and later requests leave it alone.
        firstNs.compare_exchange_strong(none, now);
        lastNs = now;
        ++answered;
    }

    /// One line a request: no client address and no query, which is where the personal data
    /// would be.
    void logLine(const std::string& method, std::string_view path, unsigned status,
                 std::uint64_t bytes, double ms) {
        if (!log) return;
        if (path.size() > 200) path = path.substr(0, 200);
        std::string safe;
        // Keeps one request to one line with its fields split by spaces: a quote, space, control
        // or non-ASCII byte becomes '?'. Bytes from 0x80 up fail the test whether char is signed
        // or not.
        for (char c : path) safe += (c > 0x20 && c < 0x7f && c != '"') ? c : '?';
        // Written with a single call because stdio locks the stream for each call, so lines from
        // different threads do not mix.
        std::fprintf(log, "%s %s %s %u %llu %.1fms\n", utcNow().c_str(), method.c_str(),
                     safe.c_str(), status, static_cast<unsigned long long>(bytes), ms);
        std::fflush(log);
    }

    Store& store;
    // Const after construction, so all threads read it without a lock.
    const ServerOptions options;
    RateLimit limit;
    WebFolder web;
    std::atomic<long long> answered{0}, acceptedForms{0};
    // Steady-clock nanoseconds of the first and the latest answer; 0 in firstNs means none yet.
    std::atomic<long long> firstNs{0}, lastNs{0};
    // Declared before the loop, so the connections its queue still holds when it goes can
    // take themselves off these lists.
    std::mutex mutex;  // guards the two lists
    // Holds an address only while it has open connections: accepted adds the entry and forget
    // removes it when the count falls to 0.
    std::unordered_map<std::string, int> perAddress;
    // Weak pointers, so being listed does not keep a connection alive; the raw key lets the
    // destructor find its entry when the weak pointer has already expired.
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;

    asio::io_context io;
    asio::thread_pool workers;
    // The listening socket and the timers of stopping are used on this strand only.
    asio::strand<asio::io_context::executor_type> control;
    tcp::acceptor acceptor;
    // drainTimer limits how long stopping may take, pollTimer paces waitForLast, and retryTimer
    // delays the next accept after a failed one.
    asio::steady_timer drainTimer, pollTimer, retryTimer;
    // Goes from false to true once, in stop, and is read from the sessions' strands.
    std::atomic<bool> draining{false};
    FILE* log = nullptr;
    bool ownsLog = false;
};

// One client connection, all of whose steps run on its own strand: read a request, answer it,
// and again while keep-alive allows. One request is answered before the next is read, so
// pipelined requests are answered in the order they came.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(BackendServer::Impl& server, tcp::socket socket, std::string address)
        : server_(server), stream_(std::move(socket)), address_(std::move(address)) {}
    // The connection's slot is given back here, not in close(), so it counts until its last
    // callback has let go. forget takes the server's mutex, so the last reference must not be
    // dropped while that mutex is held.
    ~Session() { server_.forget(address_, this); }

    void start() {
        // Moves from the acceptor's strand to the connection's own. It cannot be done in the
        // constructor, because shared_from_this needs an owning shared_ptr to exist.
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->readHead(); });
    }

    /// From stop(): a connection waiting for a request is closed; one answering finishes.
    void closeIfIdle() {
        // busy_ belongs to this connection's strand, while stop runs on the control strand, so the
        // test is dispatched.
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            if (!self->busy_) self->close();
        });
    }

  private:
    const ServerOptions& options() const { return server_.options; }

    // May run twice: closing aborts a pending read, whose callback calls close again. Errors are
    // ignored because the client may have gone already.
    void close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.close();
    }

    // Waits for the next request on a kept-alive connection: up to the idle time for its first
    // byte (unless it came already, pipelined), then the head's own deadline.
    void waitForRequest() {
        if (server_.draining) return close();
        if (buffer_.size() > 0) return readHead();
        stream_.expires_after(seconds(options().idleTimeout));
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    if (ec) return self->close();
                                    // async_read_some fills the prepared space without adding it
                                    // to the buffer's contents; commit does that, so the parser
                                    // finds these first bytes.
                                    self->buffer_.commit(n);
                                    self->readHead();
                                });
    }

    void readHead() {
        if (server_.draining && served_ > 0) return close();
        // A parser serves one message, so each request gets a new one. buffer_ is kept, as it may
        // already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(headLimit);
        parser_->body_limit(bodyLimit);
        headStart_ = SteadyClock::now();
        stream_.expires_after(seconds(options().headTimeout));
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
    }

    void onHead(beast::error_code ec) {
        if (ec == http::error::header_limit) {
            // A request line that did not end within the limit is a target too long.
            std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
            // An overlong "GET /aaaa..." with no line end yet gets 414; once the first line is
            // complete, the headers are what is too long and the answer is 431.
            bool lineEnded = seen.find("\r\n") != std::string_view::npos;
            return refuse(lineEnded ? http::status::request_header_fields_too_large
                                    : http::status::uri_too_long,
                          lineEnded ? "Request head too large" : "Address too long");
        }
        // The client has left or stayed silent, or this side closed the socket, so there is nobody
        // to answer. After a timeout the stream has already closed its socket.
        if (ec == beast::error::timeout || ec == http::error::end_of_stream ||
            ec == asio::error::eof || ec == asio::error::connection_reset ||
            ec == asio::error::operation_aborted || ec == http::error::partial_message)
            return close();
        if (ec) return refuse(http::status::bad_request, "Malformed request");
        // From here until written(), closeIfIdle leaves the connection alone.
        busy_ = true;
        if (parser_->is_done()) return handle();
        // A body: read (and drop) it within the whole request's deadline.
        stream_.expires_at(headStart_ + seconds(options().requestTimeout));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec == http::error::body_limit)
                                 return self->refuse(http::status::payload_too_large,
                                                     "Request too large");
                             if (ec) return self->close();
                             self->handle();
                         });
    }

    // Answers a request that cannot be read any further, and closes the connection.
    void refuse(http::status status, const std::string& reason) {
        busy_ = true;
        // Where the next request would begin is unknown after a failed read, so the connection
        // cannot be reused. The dashes keep the previous request's method and path out of this log
        // line.
        keepAlive_ = false;
        method_ = "-";
        path_ = "-";
        sendText(status, reason);
    }

    http::response<http::string_body> text(http::status status, std::string body,
                                           const char* type = "text/plain; charset=utf-8") {
        http::response<http::string_body> res{status, 11};
        res.set(http::field::content_type, type);
        res.body() = std::move(body);
        return res;
    }

    void sendText(http::status status, std::string body,
                  const char* type = "text/plain; charset=utf-8") {
        send(text(status, std::move(body), type));
    }

    void handle() {
        stream_.expires_never();
        // req and the views cut from its target point into parser_, which stays in place until
        // readHead replaces it. Work that leaves this strand must take its own copy.
        const auto& req = parser_->get();
        start_ = SteadyClock::now();
        // Counts the present request: with a limit of 100, the hundredth arrives with served_ at
        // 99, 100 < 100 is false, and the connection closes after the answer.
        keepAlive_ = req.keep_alive() && served_ + 1 < options().keepAliveRequests;
        method_ = std::string(req.method_string());
        std::string_view target(req.target().data(), req.target().size());
        // "/a?b=c" splits into "/a" and "b=c"; without a question mark the whole target is the
        // path and the query is empty.
        auto q = target.find('?');
        std::string_view path = target.substr(0, q);
        std::string_view query =
            q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
        path_ = std::string(path);

        if (req.method() != http::verb::get) {
            auto res = text(http::status::method_not_allowed, "Only GET is served");
            res.set(http::field::allow, "GET");
            return send(std::move(res));
        }
        // The fixed routes are tested before the web folder, so a file of the same name cannot
        // hide them. The joined names rely on a basePath that ends in a slash.
        const std::string& base = options().basePath;
        if (path == base + "register.php") return form(Kind::membership, query, client(req));
        if (path == base + "send_email.php") return form(Kind::feedback, query, client(req));
        if (path == "/healthz") return health();
        // The pages are outside the forms' rate: one page load fetches many files at once.
        if (server_.web.ok() ? (path == "/trust/" || path == "/trust") : path == "/")
            return sendText(http::status::ok, aboutPage, "text/html; charset=utf-8");
        if (server_.web.ok()) return webFile(path, req);
        sendText(http::status::not_found, "Not found");
    }

    // The client a request comes from: the connection's address, or behind the proxy the last
    // address the proxy put in X-Forwarded-For (the one it saw; those before it are the
    // client's own say).
    std::string client(const http::request<http::string_body>& req) const {
        // The header counts only on connections from the proxy itself; others are known by their
        // socket address, whatever they send.
        if (options().proxy.empty() || address_ != options().proxy) return address_;
        auto v = req["X-Forwarded-For"];
        std::string_view list(v.data(), v.size());
        // "A, B" gives " B", trimmed below to "B"; a single entry has no comma and is used whole.
        // An absent or blank header falls back to the proxy's own address.
        auto comma = list.rfind(',');
        std::string_view last = comma == std::string_view::npos ? list : list.substr(comma + 1);
        while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
        while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
        return last.empty() ? address_ : std::string(last);
    }

    void form(Kind kind, std::string_view query, const std::string& client) {
        double wait = 0;
        // Runs before the query is parsed, so a malformed form uses up a request as well.
        if (!server_.limit.allow(client, SteadyClock::now(), &wait)) {
            auto res = text(http::status::too_many_requests, "Too many requests");
            // Retry-After takes whole seconds, so the wait is rounded up and is at least 1: 0.25
            // gives 1 and 2.1 gives 3.
            res.set(http::field::retry_after,
                    std::to_string(static_cast<long long>(std::ceil(std::max(wait, 1.0)))));
            return send(std::move(res));
        }
        Parsed parsed = parseQuery(kind, query);
        if (!parsed.submission) return sendText(http::status::bad_request, parsed.reason);
        parsed.submission->receivedAt = utcNow();
        // The submission is moved into the job and self keeps the session alive while the store
        // works. The store's error text goes to standard error, and the client is told just that
        // the form was not stored.
        asio::post(server_.workers, [self = shared_from_this(), s = std::move(*parsed.submission)] {
            std::string error;
            bool stored = self->server_.store.add(s, error);
            if (!stored) std::fprintf(stderr, "brivolen-backend: not stored: %s\n", error.c_str());
            // Back on the connection's strand, because the stream and the session's fields are not
            // used from worker threads.
            asio::post(self->stream_.get_executor(), [self, stored] {
                if (stored) ++self->server_.acceptedForms;
                self->sendText(stored ? http::status::ok : http::status::internal_server_error,
                               stored ? "OK" : "Not stored");
            });
        });
    }

    void health() {
        // Takes the same way through the worker pool as a form, so the answer also waits behind
        // store calls already queued.
        asio::post(server_.workers, [self = shared_from_this()] {
            std::string error;
            bool up = self->server_.store.ping(error);
            asio::post(self->stream_.get_executor(), [self, up] {
                self->sendText(up ? http::status::ok : http::status::service_unavailable,
                               up ? "OK" : "The store does not answer");
            });
        });
    }

    void webFile(std::string_view path, const http::request<http::string_body>& req) {
        auto header = [&](http::field name) {
            auto v = req[name];
            return std::string_view(v.data(), v.size());
        };
        WebFile f = server_.web.find(path, header(http::field::accept_encoding),
                                     header(http::field::if_none_match));
        if (f.status == 400) return sendText(http::status::bad_request, f.reason);
        if (f.status == 404) return sendText(http::status::not_found, "Not found");
        // Shared by the 304 and the 200 answer, whose body types differ, hence auto. Vary tells
        // caches to keep the gzip and the plain form apart.
        auto headers = [&](auto& res) {
            res.set(http::field::cache_control, f.cacheControl);
            res.set(http::field::etag, f.etag);
            res.set(http::field::vary, "Accept-Encoding");
        };
        if (f.status == 304) {
            auto res = text(http::status::not_modified, "");
            headers(res);
            return send(std::move(res));
        }
        http::response<http::file_body> res{http::status::ok, 11};
        beast::error_code ec;
        // Opened before anything is sent, so a file that has gone since find can still be answered
        // with 404.
        res.body().open(f.path.c_str(), beast::file_mode::scan, ec);
        if (ec) return sendText(http::status::not_found, "Not found");
        res.set(http::field::content_type, f.contentType);
        if (f.gzip) res.set(http::field::content_encoding, "gzip");
        headers(res);
        send(std::move(res));
    }

    template <class Body>
    void send(http::response<Body>&& res) {
        // Tested at the last moment, so an answer given while stopping tells the client that the
        // connection will close.
        if (server_.draining) keepAlive_ = false;
        res.keep_alive(keepAlive_);
        // For a 304, prepare_payload would describe the empty body and not the file the client
        // already holds.
        if (res.result() != http::status::not_modified) res.prepare_payload();
        server_.count();
        const auto status = res.result_int();
        const std::uint64_t bytes = res.payload_size().value_or(0);
        // Logged before the first write, so the size is what is about to be sent, not what has
        // arrived.
        server_.logLine(
            method_, path_, status, bytes,
            std::chrono::duration<double, std::milli>(SteadyClock::now() - start_).count());
        using Reply =
            std::conditional_t<std::is_same_v<Body, http::file_body>, FileReply, TextReply>;
        writeSome(std::make_shared<Reply>(std::move(res)));
    }

    // Each step of the write has its own deadline, so a large file to a slow phone may take
    // as long as it needs while it keeps moving, and a client that stops reading is dropped.
    template <class Reply>
    void writeSome(std::shared_ptr<Reply> out) {
        stream_.expires_after(seconds(options().writeTimeout));
        http::async_write_some(stream_, out->sr,
                               [self = shared_from_this(), out](beast::error_code ec, std::size_t) {
                                   if (ec) return self->close();
                                   // The callback starts the next step, and its copy of out keeps
                                   // the message alive between steps.
                                   if (!out->sr.is_done()) return self->writeSome(out);
                                   self->written();
                               });
    }

    void written() {
        // served_ and busy_ change before the next wait, because readHead reads the first and
        // closeIfIdle the second. If stop came during the write, waitForRequest closes the
        // connection.
        ++served_;
        busy_ = false;
        if (!keepAlive_) return close();
        waitForRequest();
    }

    BackendServer::Impl& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string address_;
    std::string method_ = "-", path_ = "-";
    SteadyClock::time_point headStart_{}, start_{SteadyClock::now()};
    int served_ = 0;
    bool busy_ = false;
    bool keepAlive_ = false;
};

void BackendServer::Impl::accept() {
    // The new socket gets a strand of its own, while this callback runs on the acceptor's.
    // Returning without another accept() is how the chain ends once stopping has begun.
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        if (draining || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors, most likely: let some connections end before taking more.
            retryTimer.expires_after(std::chrono::milliseconds(50));
            // The error is not needed: stop sets draining before it cancels this timer.
            retryTimer.async_wait([this](beast::error_code) {
                if (!draining) accept();
            });
            return;
        }
        accepted(std::move(socket));
        accept();
    });
}

void BackendServer::Impl::accepted(tcp::socket socket) {
    beast::error_code ec;
    auto peer = socket.remote_endpoint(ec);
    if (ec) return;
    std::string address = peer.address().to_string();
    bool full = false;
    {
        std::lock_guard lock(mutex);
        // Creates the entry at 0 for a new address, so a refused first connection has to erase it
        // again. With a limit of 64, the 65th open connection from one address is refused.
        int& mine = perAddress[address];
        full = static_cast<int>(sessions.size()) >= options.maxConnections ||
               (mine >= options.perAddress && address != options.proxy);
        if (!full) ++mine;
        if (mine == 0) perAddress.erase(address);
    }
    if (full) {
        // Said in one small write that fits the socket's buffer, then closed.
        static const char busy[] =
            "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\nContent-Type: text/plain\r\n"
            "Content-Length: 20\r\nConnection: close\r\n\r\nToo many connections";
        // Non-blocking, so a client that does not read cannot hold up the strand that accepts
        // connections. The length sent leaves out the string's closing zero.
        socket.non_blocking(true, ec);
        socket.write_some(asio::buffer(busy, sizeof busy - 1), ec);
        socket.shutdown(tcp::socket::shutdown_send, ec);
        socket.close(ec);
        return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    auto session = std::make_shared<Session>(*this, std::move(socket), address);
    {
        std::lock_guard lock(mutex);
        // Listed before it starts, on the strand stop also uses, so stop finds each connection
        // accepted before it.
        sessions[session.get()] = session;
    }
    session->start();
}

// Runs on whichever thread drops the last reference, so both lists change under one lock.
void BackendServer::Impl::forget(const std::string& address, Session* session) {
    std::lock_guard lock(mutex);
    sessions.erase(session);
    auto it = perAddress.find(address);
    if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
}

void BackendServer::Impl::stop() {
    asio::post(control, [this] {
        // A second call finds the flag already set and does nothing. The flag is raised before the
        // acceptor closes, so the aborted accept sees it and does not retry.
        if (draining.exchange(true)) return;
        beast::error_code ec;
        acceptor.close(ec);
        // Strong references are collected under the lock and used after it is released: dropping
        // the last one runs forget, which takes the same mutex.
        std::vector<std::shared_ptr<Session>> open;
        {
            std::lock_guard lock(mutex);
            for (auto& [raw, weak] : sessions)
                if (auto s = weak.lock()) open.push_back(std::move(s));
        }
        for (auto& s : open) s->closeIfIdle();
        // Requests that do not finish in time are given up with the rest of the loop.
        drainTimer.expires_after(seconds(options.drainTimeout));
        // No error means the time ran out, so the loop is stopped with work still pending; a
        // cancel from waitForLast arrives as an error and is ignored.
        drainTimer.async_wait([this](beast::error_code e) {
            if (!e) io.stop();
        });
        // The timer would hold the loop open: it is cancelled once the last connection ends.
        retryTimer.cancel();
        waitForLast();
    });
}

BackendServer::BackendServer(Store& store, ServerOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(options))) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
BackendServer::~BackendServer() = default;

int BackendServer::bind() {
    return impl_->bind();
}
bool BackendServer::run() {
    return impl_->run();
}
void BackendServer::stop() {
    impl_->stop();
}
// Counts responses of any status, refusals included, but not the 503 sent to connections turned
// away in accepted.
long long BackendServer::answered() const {
    return impl_->answered;
}
long long BackendServer::accepted() const {
    return impl_->acceptedForms;
}
// Time between the first and last answer, not the whole run: a difference of 2,500,000,000 ns
// gives 2.5.
double BackendServer::busySeconds() const {
    return static_cast<double>(impl_->lastNs - impl_->firstNs) / 1e9;
}

}  // namespace backend
