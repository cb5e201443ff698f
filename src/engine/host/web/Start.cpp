#include "engine/host/web/Start.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Log.hpp"
#include "engine/host/web/WebDriver.hpp"
#include "engine/host/web/WebHost.hpp"
#include "engine/host/web/services/WebServices.hpp"
#include "engine/system/Assets.hpp"

namespace engine::host::web {
namespace {

EM_JS(char*, brivolenPageQuery, (), {
    var text = location.search || "";
    var n = lengthBytesUTF8(text) + 1;
    var p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});

// The documents folder on IDBFS, read from the browser's storage before the app starts. The
// browser is asked to keep the storage (not to clear it under pressure).
EM_JS(void, brivolenPageLoadDocuments, (const char* dir), {
    var path = UTF8ToString(dir);
    try {
        FS.mkdir(path);
    } catch (e) {
    }
    try {
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        // Without the browser's storage (a private window may refuse it) every save is told
        // that it was not kept, rather than lost in silence when the tab closes.
        console.warn('brivolen: the documents folder cannot be kept in this browser', e);
        Module.brivolenNoStorage = true;
        _brivolenWebDocumentsLoaded(0);
        return;
    }
    if (navigator.storage && navigator.storage.persist)
        navigator.storage.persist().catch(function(){});
    FS.syncfs(
        true, function(err) {
            if (err) console.warn('brivolen: the documents folder could not be read', err);
            _brivolenWebDocumentsLoaded(err ? 0 : 1);
        });
});

// A last copy when the page is hidden or left, and a touch's own handler that runs the
// loop's input at once (so a text input it focuses may open the phone's keyboard).
EM_JS(void, brivolenPageListen, (), {
    var hidden = function() {
        if (document.visibilityState == 'hidden') _brivolenWebHidden();
    };
    document.addEventListener('visibilitychange', hidden);
    window.addEventListener(
        'pagehide', function() { _brivolenWebHidden(); });
    var c = Module.canvas;
    if (c) {
        var gesture = function() {
            _brivolenWebGesture();
        };
        c.addEventListener('touchend', gesture);
        c.addEventListener('mouseup', gesture);
    }
});

std::unique_ptr<WebHost>& theHost() {
    static std::unique_ptr<WebHost> host;
    return host;
}

struct Pending {
    PageOptions options;
    AppStart start;
};
std::unique_ptr<Pending>& pendingStart() {
    static std::unique_ptr<Pending> pending;
    return pending;
}

void loopTurn() {
    if (auto& host = theHost()) host->loop();
}

}  // namespace

int runWeb(const AppStart& start) {
    system::setAssetRoot("/assets");
    char* query = brivolenPageQuery();
    auto pending = std::make_unique<Pending>();
    pending->options = readPageOptions(query ? query : "");
    std::free(query);
    for (auto& error : pending->options.errors) core::log("page address: " + error);
    pending->start = start;
    pendingStart() = std::move(pending);
    installDriverHook();
    brivolenPageLoadDocuments(documentsFolder);
    return 0;
}

}  // namespace engine::host::web

extern "C" {

// The documents folder was read from the browser's storage (or could not be): the app starts.
EMSCRIPTEN_KEEPALIVE void brivolenWebDocumentsLoaded(int ok) {
    using namespace engine::host::web;
    auto pending = std::move(pendingStart());
    if (!pending) return;
    if (!ok) engine::core::log("storage: the documents folder starts empty on this visit");
    // The forms' and the trust page's addresses default to the page's own origin.
    addPageSettings(pending->options.settings);
    std::string error;
    auto host = WebHost::open(pending->options, error);
    if (!host) {
        engine::core::log("brivolen: " + error);
        return;
    }
    // The browser's services, with the schedule an earlier visit left; a file they write in
    // the documents folder is kept like the app's own.
    engine::Engine& e = host->engine();
    installServices(e, {.startEpoch = pending->options.now,
                        .emit = emitEvent,
                        .documentsChanged = [&e] { e.system.documentsChanged(); }});
    theHost() = std::move(host);
    attachDriver(*theHost());
    theHost()->start(pending->start);
    brivolenPageListen();
    emscripten_set_main_loop(loopTurn, 0, 0);
}

EMSCRIPTEN_KEEPALIVE void brivolenWebDocumentsSynced(int ok) {
    if (auto& host = engine::host::web::theHost()) host->documentsSynced(ok != 0);
}

EMSCRIPTEN_KEEPALIVE void brivolenWebInputChanged(const char* text, int submitted) {
    if (auto& host = engine::host::web::theHost()) host->inputChanged(text, submitted != 0);
}

EMSCRIPTEN_KEEPALIVE void brivolenWebKey(int which, int shift) {
    if (auto& host = engine::host::web::theHost()) host->inputKey(which, shift != 0);
}

EMSCRIPTEN_KEEPALIVE void brivolenWebGesture() {
    if (auto& host = engine::host::web::theHost()) host->pump();
}

// The page is hidden or left: whatever is still waiting to be copied is copied now.
EMSCRIPTEN_KEEPALIVE void brivolenWebHidden() {
    if (auto& host = engine::host::web::theHost()) host->flushDocuments();
}

}  // extern "C"
