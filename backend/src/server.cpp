#include "server.hpp"

#include <httplib.h>

#include <ctime>
#include <fstream>

namespace backend {
namespace {

std::string utcNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string rawQuery(const std::string& target) {
    auto q = target.find('?');
    return q == std::string::npos ? std::string() : target.substr(q + 1);
}

// The server's routes are patterns: the fixed path is escaped so it only matches itself.
std::string exactPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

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

BackendServer::BackendServer(Store& store, ServerOptions options)
    : store_(store),
      options_(std::move(options)),
      limit_(options_.perMinute, options_.burst),
      web_(options_.webRoot),
      http_(std::make_unique<httplib::Server>()) {
    const int threads = options_.threads;
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Time-outs keep a silent client from holding a worker.
    http_->set_read_timeout(5, 0);
    http_->set_write_timeout(5, 0);
    http_->set_keep_alive_timeout(2);
    routes();
}

BackendServer::~BackendServer() = default;

int BackendServer::bind() {
    if (options_.port == 0) return http_->bind_to_any_port(options_.host);
    return http_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
}

bool BackendServer::run() {
    return http_->listen_after_bind();
}

void BackendServer::stop() {
    http_->stop();
}

void BackendServer::count() {
    long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    long long none = 0;
    firstNs_.compare_exchange_strong(none, now);
    lastNs_ = now;
    ++answered_;
}

double BackendServer::busySeconds() const {
    return static_cast<double>(lastNs_ - firstNs_) / 1e9;
}

void BackendServer::routes() {
    auto endpoint = [this](Kind kind) {
        return [this, kind](const httplib::Request& req, httplib::Response& res) {
            count();
            if (!limit_.allow(req.remote_addr)) {
                res.status = 429;
                res.set_content("Too many requests", "text/plain");
                return;
            }
            Parsed parsed = parseQuery(kind, rawQuery(req.target));
            if (!parsed.submission) {
                res.status = 400;
                res.set_content(parsed.reason, "text/plain");
                return;
            }
            parsed.submission->receivedAt = utcNow();
            std::string error;
            if (!store_.add(*parsed.submission, error)) {
                std::fprintf(stderr, "brivolen-backend: not stored: %s\n", error.c_str());
                res.status = 500;
                res.set_content("Not stored", "text/plain");
                return;
            }
            ++accepted_;
            res.status = 200;
            res.set_content("OK", "text/plain");
        };
    };
    http_->Get(exactPath(options_.basePath + "register.php"), endpoint(Kind::membership));
    http_->Get(exactPath(options_.basePath + "send_email.php"), endpoint(Kind::feedback));
    // The pages are outside the forms' rate: a page load fetches many files at once.
    auto about = [this](const httplib::Request&, httplib::Response& res) {
        count();
        res.set_content(aboutPage, "text/html; charset=utf-8");
    };
    if (options_.webRoot.empty()) {
        http_->Get("/", about);
        return;
    }
    http_->Get("/trust/?", about);
    http_->Get("/.*", [this](const httplib::Request& req, httplib::Response& res) {
        count();
        auto q = req.target.find('?');
        WebFile f = web_.find(std::string_view(req.target).substr(0, q),
                              req.get_header_value("Accept-Encoding"),
                              req.get_header_value("If-None-Match"));
        if (f.status == 400 || f.status == 404) {
            res.status = f.status;
            res.set_content(f.status == 400 ? f.reason : "Not found", "text/plain");
            return;
        }
        res.status = f.status;
        res.set_header("Cache-Control", f.cacheControl);
        res.set_header("ETag", f.etag);
        res.set_header("Vary", "Accept-Encoding");
        if (f.status == 304) return;
        if (f.gzip) res.set_header("Content-Encoding", "gzip");
        auto file = std::make_shared<std::ifstream>(f.path, std::ios::binary);
        res.set_content_provider(
            static_cast<size_t>(f.size), f.contentType,
            [file](size_t offset, size_t length, httplib::DataSink& sink) {
                char buf[65536];
                file->seekg(static_cast<std::streamoff>(offset));
                file->read(buf, static_cast<std::streamsize>(std::min(length, sizeof buf)));
                auto got = file->gcount();
                if (got <= 0) return false;
                sink.write(buf, static_cast<size_t>(got));
                return true;
            });
    });
}

}  // namespace backend
