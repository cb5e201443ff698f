// libcurl, loaded on first use. libcurl brings some thirty libraries of its own (TLS,
// Kerberos, LDAP, SSH, HTTP/2), and mapping them is most of what a start costs; an app that
// makes no request never needs them. So the app is not linked against libcurl: the few curl
// functions the engine calls are defined here, and each loads libcurl the first time any of
// them is called and goes on to libcurl's own. Without libcurl (a broken install) every
// transfer fails at its start with a logged reason, and nothing else changes.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <string>
#include <thread>

#include "engine/core/Library.hpp"
#include "engine/core/Log.hpp"

namespace {

struct Curl {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    char* (*easy_escape)(CURL*, const char*, int);
    char* (*easy_unescape)(CURL*, const char*, int, int*);
    void (*free)(void*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd[], unsigned int, int, int*);
    CURLMcode (*multi_wakeup)(CURLM*);
};

using engine::core::findSymbol;

// The loaded library's functions, or nothing when it cannot be loaded; loaded once, by
// whichever thread asks first.
const Curl* curl() {
    static Curl loaded;
    static const Curl* result = []() -> const Curl* {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            engine::core::log(std::string("network unavailable: ") + (why ? why : "no libcurl"));
            return nullptr;
        }
        Curl& c = loaded;
        bool all = findSymbol(library, "curl_global_init", c.global_init) &&
                   findSymbol(library, "curl_easy_init", c.easy_init) &&
                   findSymbol(library, "curl_easy_cleanup", c.easy_cleanup) &&
                   findSymbol(library, "curl_easy_setopt", c.easy_setopt) &&
                   findSymbol(library, "curl_easy_getinfo", c.easy_getinfo) &&
                   findSymbol(library, "curl_easy_strerror", c.easy_strerror) &&
                   findSymbol(library, "curl_easy_escape", c.easy_escape) &&
                   findSymbol(library, "curl_easy_unescape", c.easy_unescape) &&
                   findSymbol(library, "curl_free", c.free) &&
                   findSymbol(library, "curl_multi_init", c.multi_init) &&
                   findSymbol(library, "curl_multi_cleanup", c.multi_cleanup) &&
                   findSymbol(library, "curl_multi_add_handle", c.multi_add_handle) &&
                   findSymbol(library, "curl_multi_remove_handle", c.multi_remove_handle) &&
                   findSymbol(library, "curl_multi_perform", c.multi_perform) &&
                   findSymbol(library, "curl_multi_info_read", c.multi_info_read) &&
                   findSymbol(library, "curl_multi_poll", c.multi_poll) &&
                   findSymbol(library, "curl_multi_wakeup", c.multi_wakeup);
        if (!all) {
            engine::core::log("network unavailable: libcurl lacks a function the app uses");
            return nullptr;
        }
        // Once, before any handle, as libcurl asks; never torn down, since other threads may
        // still be using it at exit.
        if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            engine::core::log("curl: global init failed");
        return &loaded;
    }();
    return result;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long) {
    // The loading did it already.
    return curl() ? CURLE_OK : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    const Curl* c = curl();
    return c ? c->easy_init() : nullptr;
}

void curl_easy_cleanup(CURL* easy) {
    if (const Curl* c = curl(); c && easy) c->easy_cleanup(easy);
}

// An option's one argument is a long, a pointer (data or function) or a curl_off_t, as the
// range its number lies in says.
CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
    const Curl* c = curl();
    if (!c || !easy) return CURLE_BAD_FUNCTION_ARGUMENT;
    va_list args;
    va_start(args, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        code = c->easy_setopt(easy, option, va_arg(args, long));
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        code = c->easy_setopt(easy, option, va_arg(args, curl_off_t));
    } else {
        code = c->easy_setopt(easy, option, va_arg(args, void*));
    }
    va_end(args);
    return code;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
    const Curl* c = curl();
    if (!c || !easy) return CURLE_BAD_FUNCTION_ARGUMENT;
    va_list args;
    va_start(args, info);
    CURLcode code = c->easy_getinfo(easy, info, va_arg(args, void*));
    va_end(args);
    return code;
}

const char* curl_easy_strerror(CURLcode code) {
    const Curl* c = curl();
    return c ? c->easy_strerror(code) : "the network library could not be loaded";
}

char* curl_easy_escape(CURL* easy, const char* text, int length) {
    const Curl* c = curl();
    return c ? c->easy_escape(easy, text, length) : nullptr;
}

char* curl_easy_unescape(CURL* easy, const char* text, int length, int* outLength) {
    const Curl* c = curl();
    return c ? c->easy_unescape(easy, text, length, outLength) : nullptr;
}

void curl_free(void* p) {
    if (const Curl* c = curl(); c && p) c->free(p);
}

CURLM* curl_multi_init() {
    const Curl* c = curl();
    return c ? c->multi_init() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    const Curl* c = curl();
    return c && multi ? c->multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
    const Curl* c = curl();
    return c && multi ? c->multi_add_handle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    const Curl* c = curl();
    return c && multi ? c->multi_remove_handle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    const Curl* c = curl();
    return c && multi ? c->multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    const Curl* c = curl();
    return c && multi ? c->multi_info_read(multi, left) : nullptr;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd fds[], unsigned int count, int timeoutMs,
                          int* ready) {
    const Curl* c = curl();
    if (c && multi) return c->multi_poll(multi, fds, count, timeoutMs, ready);
    // Nothing can become ready; waiting a little keeps a worker without curl from spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 50)));
    return CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    const Curl* c = curl();
    return c && multi ? c->multi_wakeup(multi) : CURLM_BAD_HANDLE;
}

}  // extern "C"
