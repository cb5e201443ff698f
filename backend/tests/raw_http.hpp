#pragma once
// HTTP/1.1 at the socket, for tests that need what a library client hides: exact bytes sent
// (pipelined requests, malformed targets, a head sent one byte at a time), the response's
// headers as they came, and a chosen loopback source address (127.0.0.0/8 are all this machine,
// so one test can be many clients).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <string>

namespace backendtest {

/// One client socket; closed with this.
class RawConnection {
  public:
    /// Connects to 127.0.0.1:`port` from `source` (another loopback address, or empty).
    explicit RawConnection(int port, const std::string& source = {}) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (!source.empty()) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
                close();
                return;
            }
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) close();
    }
    ~RawConnection() { close(); }
    RawConnection(RawConnection&& o) noexcept : fd_(o.fd_), buffer_(std::move(o.buffer_)) {
        o.fd_ = -1;
    }
    RawConnection& operator=(RawConnection&& o) noexcept {
        if (this != &o) {
            close();
            fd_ = o.fd_;
            buffer_ = std::move(o.buffer_);
            o.fd_ = -1;
        }
        return *this;
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool send(const std::string& bytes) {
        std::size_t done = 0;
        while (fd_ >= 0 && done < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return fd_ >= 0;
    }

    struct Response {
        int status = 0;                              ///< 0: none came (closed or timed out)
        std::map<std::string, std::string> headers;  ///< names in lower case
        std::string body;
        std::string header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    /// Reads one response (its body by Content-Length), waiting at most `ms`.
    Response read(int ms = 5000) {
        Response r;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        std::size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill(deadline)) return r;
        std::string head = buffer_.substr(0, end);
        buffer_.erase(0, end + 4);
        std::size_t line = head.find("\r\n");
        std::string status = head.substr(0, line);
        if (status.size() < 12 || status.compare(0, 5, "HTTP/") != 0) return r;
        r.status = std::stoi(status.substr(9, 3));
        while (line != std::string::npos) {
            std::size_t next = head.find("\r\n", line + 2);
            std::string h =
                head.substr(line + 2, next == std::string::npos ? next : next - line - 2);
            auto colon = h.find(':');
            if (colon != std::string::npos) {
                std::string name = h.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                std::string value = h.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                r.headers[name] = value;
            }
            line = next;
        }
        const std::size_t length =
            r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
        while (buffer_.size() < length)
            if (!fill(deadline)) return Response{};
        r.body = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return r;
    }

    /// Whether the server closed the connection within `ms` (reading and dropping any bytes).
    bool closedWithin(int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[4096];
            if (::recv(fd_, buf, sizeof buf, 0) <= 0) return true;
        }
    }

  private:
    bool fill(std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (fd_ < 0 || left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buf[65536];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
};

/// A GET of `target` with the given extra header lines ("Name: value\r\n" each), on a
/// connection of its own.
inline RawConnection::Response rawGet(int port, const std::string& target,
                                      const std::string& headers = {}) {
    RawConnection c(port);
    c.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Connection: close\r\n\r\n");
    return c.read();
}

}  // namespace backendtest
