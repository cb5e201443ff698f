#pragma once
// The web app's files, served from one folder: which file a request path names (never one
// outside the folder, behind a symbolic link out of it, or a dotfile), its content type, the
// pre-compressed copy beside it when the client takes gzip, and how long browsers may keep it.
// Knows nothing of the HTTP library, so both the server and its tests use it as it is.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace backend {

/// What a request for one web path gets.
struct WebFile {
    int status = 404;            ///< 200, 304, 400 or 404
    std::string reason;          ///< for a 400: what was wrong with the path
    std::filesystem::path path;  ///< the file to send (the ".gz" copy when gzip is set)
    std::uintmax_t size = 0;
    std::string contentType;
    std::string cacheControl;
    std::string etag;  ///< quoted, from the sent file's size and time
    bool gzip = false;
};

class WebFolder {
  public:
    /// `root` must be a folder; ok() is false when it is not.
    explicit WebFolder(const std::filesystem::path& root);
    bool ok() const { return !root_.empty(); }
    const std::filesystem::path& root() const { return root_; }

    /// The file for `rawPath` (the request target's path, still percent-encoded, without the
    /// query), given the request's Accept-Encoding and If-None-Match values. "/" is index.html.
    WebFile find(std::string_view rawPath, std::string_view acceptEncoding = {},
                 std::string_view ifNoneMatch = {}) const;

  private:
    std::filesystem::path root_;  ///< canonical
};

/// The content type a file's name gives it ("application/octet-stream" when unknown).
std::string contentTypeOf(std::string_view name);

/// Whether an Accept-Encoding value accepts gzip (by name or "*", with a weight above 0).
bool acceptsGzip(std::string_view acceptEncoding);

}  // namespace backend
