#include "engine/host/web/WebHost.hpp"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>

#include "engine/audio/Audio.hpp"
#include "engine/audio/sdl/SdlOutput.hpp"
#include "engine/core/Log.hpp"
#include "engine/host/web/WebMirror.hpp"
#include "engine/native/AlertLayer.hpp"
#include "engine/native/Natives.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/semantics/Semantics.hpp"
#include "engine/system/Assets.hpp"
#include "engine/system/Notifications.hpp"

namespace engine::host::web {
namespace {

constexpr double frameMs = 1000.0 / 60.0;

// The page's side. Everything the host asks of the page goes through these few functions.

// The viewport in CSS pixels, the pixel ratio and the safe area's insets, which only CSS can
// read (`env(safe-area-inset-*)`): a hidden probe element carries them as its padding.
EM_JS(void, brivolenPageViewport, (float* out), {
    var probe = document.getElementById('brivolen-safe-area');
    if (!probe) {
        probe = document.createElement('div');
        probe.id = 'brivolen-safe-area';
        probe.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;' +
                              'padding:env(safe-area-inset-top) env(safe-area-inset-right) ' +
                              'env(safe-area-inset-bottom) env(safe-area-inset-left)';
        document.body.appendChild(probe);
    }
    var s = getComputedStyle(probe);
    HEAPF32[(out >> 2) + 0] = document.documentElement.clientWidth || window.innerWidth;
    HEAPF32[(out >> 2) + 1] = window.innerHeight;
    HEAPF32[(out >> 2) + 2] = window.devicePixelRatio || 1;
    HEAPF32[(out >> 2) + 3] = parseFloat(s.paddingTop) || 0;
    HEAPF32[(out >> 2) + 4] = parseFloat(s.paddingLeft) || 0;
    HEAPF32[(out >> 2) + 5] = parseFloat(s.paddingBottom) || 0;
    HEAPF32[(out >> 2) + 6] = parseFloat(s.paddingRight) || 0;
});

// Whether the browser asks for less motion: the person's own setting, as the page sees it.
EM_JS(int, brivolenPageReducesMotion, (), {
    var query = window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)');
    return query && query.matches ? 1 : 0;
});

// The canvas fills the viewport: its CSS size is the viewport's, its pixels the device's.
EM_JS(void, brivolenPageFitCanvas, (), {
    var c = Module.canvas;
    if (!c) return;
    c.style.position = 'fixed';
    c.style.left = '0';
    c.style.top = '0';
    c.style.width = '100%';
    c.style.height = '100%';
    c.style.touchAction = 'none';
    c.style.outline = 'none';
    if (!c.hasAttribute('tabindex')) c.setAttribute('tabindex', '-1');
});

EM_JS(void, brivolenPageLoopTurn, (), {
    if (window.brivolen) window.brivolen.loopTurns++;
});

EM_JS(void, brivolenPageSaveDocuments, (), {
    if (Module.brivolenNoStorage) {
        setTimeout(
            function() { _brivolenWebDocumentsSynced(0); }, 0);
        return;
    }
    FS.syncfs(
        false, function(err) {
            if (err) console.warn('brivolen: the documents folder could not be kept', err.errno);
            _brivolenWebDocumentsSynced(err ? 0 : 1);
        });
});

// The hidden input the phone's keyboard types into, laid over the focused text input (CSS
// pixels), so the keyboard's own suggestions and composition show where the text is.
EM_JS(void, brivolenPageShowInput,
      (int multiline, float x, float y, float w, float h, float fontPx, const char* text), {
          var id = multiline ? 'brivolen-textarea' : 'brivolen-input';
          var other = document.getElementById(multiline ? 'brivolen-input' : 'brivolen-textarea');
          if (other) {
              other.brivolenActive = false;
              other.blur();
              other.style.display = 'none';
          }
          var el = document.getElementById(id);
          if (!el) {
              el = document.createElement(multiline ? 'textarea' : 'input');
              el.id = id;
              if (!multiline) el.type = 'text';
              el.setAttribute('autocomplete', 'off');
              el.style.cssText =
                  'position:fixed;z-index:10;margin:0;padding:0;border:0;' +
                  'background:transparent;color:transparent;caret-color:transparent;' +
                  'outline:none;resize:none;overflow:hidden;opacity:0.01';
              var send = function(submitted) {
                  if (!el.brivolenActive) return;
                  var n = lengthBytesUTF8(el.value) + 1;
                  var p = _malloc(n);
                  stringToUTF8(el.value, p, n);
                  _brivolenWebInputChanged(p, submitted ? 1 : 0);
                  _free(p);
              };
              el.addEventListener(
                  'input', function() { send(false); });
              el.addEventListener(
                  'compositionend', function() { send(false); });
              el.addEventListener(
                  'keydown', function(e) {
                      if (e.key == 'Enter' && !multiline) {
                          e.preventDefault();
                          send(true);
                      } else if (e.key == 'Tab' || e.key == 'Escape') {
                          // Tab moves on to the app's next control rather than out of the
                          // page; Escape is the app's Back.
                          e.preventDefault();
                          if (el.brivolenActive)
                              _brivolenWebKey(e.key == 'Tab' ? 0 : 1, e.shiftKey ? 1 : 0);
                      }
                  });
              document.body.appendChild(el);
          }
          el.style.display = 'block';
          el.style.left = x + 'px';
          el.style.top = y + 'px';
          el.style.width = Math.max(w, 1) + 'px';
          el.style.height = Math.max(h, 1) + 'px';
          el.style.fontSize = Math.max(fontPx, 16) + 'px';
          var value = UTF8ToString(text);
          if (el.value != value) el.value = value;
          el.brivolenActive = true;
          if (document.activeElement != el) {
              el.focus({preventScroll : true});
              try {
                  el.setSelectionRange(el.value.length, el.value.length);
              } catch (e) {
              }
          }
      });

EM_JS(void, brivolenPageHideInput, (), {
    [ 'brivolen-input', 'brivolen-textarea' ].forEach(function(id) {
        var el = document.getElementById(id);
        if (!el) return;
        el.brivolenActive = false;
        el.blur();
        el.style.display = 'none';
    });
});

EM_JS(void, brivolenPageSetInputText, (const char* text), {
    [ 'brivolen-input', 'brivolen-textarea' ].forEach(function(id) {
        var el = document.getElementById(id);
        if (!el || !el.brivolenActive) return;
        var value = UTF8ToString(text);
        if (el.value != value) el.value = value;
    });
});

}  // namespace

// The relaxation tracks are not in the preloaded assets: each is fetched from the site's
// tracks/ folder the first time it is asked for, into the asset folder where the player opens
// it, and the other tracks follow in the background so the next one is there when it is due.
struct TrackFetch {
    std::string relative;
    std::vector<std::function<void(bool)>> waiting;
    bool running = false;
};

std::map<std::string, TrackFetch>& trackFetches() {
    static std::map<std::string, TrackFetch> fetches;
    return fetches;
}

constexpr const char* keptApart[] = {"sounds/rapid.mp3", "sounds/anxiety.mp3", "sounds/relax.mp3"};

void fetched(const std::string& relative, bool ok) {
    auto& fetches = trackFetches();
    auto it = fetches.find(relative);
    if (it == fetches.end()) return;
    auto waiting = std::move(it->second.waiting);
    fetches.erase(it);
    if (!ok) core::log("assets: " + relative + " could not be fetched");
    if (!Engine::exists()) return;
    // The answer comes from the browser's own event: the app hears it at the frame's
    // completion step.
    Engine::current().queue.post([waiting = std::move(waiting), ok] {
        for (auto& done : waiting)
            if (done) done(ok);
    });
}

void fetchTrack(const std::string& relative, std::function<void(bool)> done) {
    auto& fetch = trackFetches()[relative];
    fetch.relative = relative;
    if (done) fetch.waiting.push_back(std::move(done));
    if (fetch.running) return;
    fetch.running = true;
    std::string name = relative.substr(relative.rfind('/') + 1);
    std::string url = "tracks/" + name;
    std::string file = system::assetPath(relative);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    auto* key = new std::string(relative);
    emscripten_async_wget2(
        url.c_str(), file.c_str(), "GET", "", key,
        [](unsigned, void* arg, const char*) {
            std::unique_ptr<std::string> key(static_cast<std::string*>(arg));
            fetched(*key, true);
        },
        [](unsigned, void* arg, int) {
            std::unique_ptr<std::string> key(static_cast<std::string*>(arg));
            fetched(*key, false);
        },
        nullptr);
}

void fetchAsset(const std::string& relative, std::function<void(bool)> done) {
    bool apart =
        std::find(std::begin(keptApart), std::end(keptApart), relative) != std::end(keptApart);
    if (!apart) {
        Engine::current().queue.post([done = std::move(done)] { done(false); });
        return;
    }
    fetchTrack(relative, std::move(done));
    std::error_code ec;
    for (const char* other : keptApart)
        if (relative != other && !std::filesystem::exists(system::assetPath(other), ec))
            fetchTrack(other, nullptr);
}

std::unique_ptr<WebHost> WebHost::open(const PageOptions& options, std::string& error) {
    std::unique_ptr<WebHost> host(new WebHost());
    brivolenPageFitCanvas();
    // SDL hears the keyboard on the canvas alone: the hidden input's keys belong to the page,
    // so that the keyboard's deletions and caret keys work on its text.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    // A touch is taken as a finger; the mouse events SDL would make from it are not wanted.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (!host->screen_.startVideo()) {
        error = std::string("cannot draw on the page (") + SDL_GetError() + ")";
        return nullptr;
    }

    float v[7] = {390, 844, 1, 0, 0, 0, 0};
    brivolenPageViewport(v);
    host->viewport_ = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    system::DeviceProfile device;
    if (options.device) {
        device = *system::presetProfile(*options.device);
        host->deviceFromViewport_ = false;
    } else {
        device = profileFromViewport(host->viewport_);
    }
    device.platformName = system::webPlatformName;
    device.documentsDir = documentsFolder;

    int w = std::max(1, static_cast<int>(std::lround(host->viewport_.width)));
    int h = std::max(1, static_cast<int>(std::lround(host->viewport_.height)));
    if (host->screen_.open({.width = w,
                            .height = h,
                            .windowFlags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE,
                            .rendererFlags = SDL_RENDERER_ACCELERATED}) !=
        SdlWindow::Failure::none) {
        error = std::string("cannot draw on the page (") + SDL_GetError() + ")";
        return nullptr;
    }

    if (options.virtualClock) {
        auto clock = std::make_unique<core::VirtualClock>();
        host->virtualClock_ = clock.get();
        host->clock_ = std::move(clock);
    } else {
        host->clock_ = std::make_unique<core::RealClock>();
    }
    host->engine_ = std::make_unique<Engine>(*host->clock_, device);
    semantics::attach(*host->engine_);  // Tab, Enter, Escape and the arrows
    auto& e = *host->engine_;
    e.system.seed(options.seed ? *options.seed
                               : static_cast<std::uint32_t>(
                                     std::chrono::system_clock::now().time_since_epoch().count()));
    // The wall clock: the page's start time when the address gives one, moving on with the
    // loop's clock (real or virtual).
    if (options.now) {
        std::time_t start = *options.now;
        const core::Clock* clock = host->clock_.get();
        e.system.wallClock = [start, clock] {
            return start + static_cast<std::time_t>(std::floor(clock->nowMs() / 1000.0));
        };
    }
    host->settings_ = options.settings;
    WebHost* self = host.get();
    e.system.documentsObserver = [self] { self->syncDocuments(); };

    host->audio_ = std::make_unique<audio::sdl::SdlOutput>(e.audio->mixer());
    system::setAssetFetcher(fetchAsset);
    host->alerts_ = std::make_unique<native::AlertLayer>(e);
    e.tweens.motion.reducedBySystem = brivolenPageReducesMotion() != 0;
    // The phone's screen reader reads hidden elements that mirror the semantics tree.
    host->mirror_ = std::make_unique<WebMirror>(e, [self](const display::Bounds& b) {
        auto a = self->contentToPage(b.xMin, b.yMin);
        auto z = self->contentToPage(b.xMax, b.yMax);
        return std::array<float, 4>{a[0], a[1], z[0] - a[0], z[1] - a[1]};
    });
    return host;
}

WebHost::~WebHost() {
    system::setAssetFetcher(nullptr);
    brivolenPageHideInput();
    audio_.reset();
    mirror_.reset();
    alerts_.reset();
    engine_.reset();
    // What draws and the window go after this, with screen_ after every member below it.
}

void WebHost::start(const AppStart& start) {
    if (start) start(*engine_, settings_);
}

system::DisplayConfig WebHost::view() const {
    int ow = 1, oh = 1;
    SDL_GetRendererOutputSize(screen_.sdl(), &ow, &oh);
    return render::fitTo(engine_->display, ow, oh);
}

std::array<float, 2> WebHost::pageToContent(float x, float y) const {
    return render::windowMapping(screen_.window(), screen_.sdl(), engine_->display).toContent(x, y);
}

std::array<float, 2> WebHost::contentToPage(float x, float y) const {
    return render::windowMapping(screen_.window(), screen_.sdl(), engine_->display).toWindow(x, y);
}

void WebHost::setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    if (engine_->notifications) engine_->notifications->setApplicationState(focused);
    engine_->offerHostEvent(input::FocusChange{focused});
}

void WebHost::handle(const SDL_Event& ev) {
    auto& e = *engine_;
    double now = clock_->nowMs();
    using P = PointerFilter::Phase;
    auto push = [&](input::Phase phase, float x, float y) {
        auto p = pageToContent(x, y);
        e.input.push(phase, p[0], p[1]);
    };
    int ww = 1, wh = 1;
    SDL_GetWindowSize(screen_.window(), &ww, &wh);
    switch (ev.type) {
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    setFocused(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    setFocused(false);
                    break;
                default:
                    exposed_ = true;
                    break;
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            P phase = ev.type == SDL_FINGERDOWN ? P::down
                      : ev.type == SDL_FINGERUP ? P::up
                                                : P::move;
            if (!pointer_.finger(phase, static_cast<std::int64_t>(ev.tfinger.fingerId), now)) break;
            float x = ev.tfinger.x * static_cast<float>(ww),
                  y = ev.tfinger.y * static_cast<float>(wh);
            push(phase == P::down ? input::Phase::began
                 : phase == P::up ? input::Phase::ended
                                  : input::Phase::moved,
                 x, y);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button != SDL_BUTTON_LEFT) break;
            if (!pointer_.mouse(ev.type == SDL_MOUSEBUTTONDOWN ? P::down : P::up,
                                ev.button.which == SDL_TOUCH_MOUSEID, now))
                break;
            push(ev.type == SDL_MOUSEBUTTONDOWN ? input::Phase::began : input::Phase::ended,
                 static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (!pointer_.mouse(P::move, ev.motion.which == SDL_TOUCH_MOUSEID, now)) break;
            push(input::Phase::moved, static_cast<float>(ev.motion.x),
                 static_cast<float>(ev.motion.y));
            break;
        case SDL_KEYDOWN: {
            // The keys that move through the screens and act on them; the text keys belong to
            // the hidden input, which hears them while a field is being typed in.
            bool shift = (ev.key.keysym.mod & KMOD_SHIFT) != 0;
            std::optional<input::Key> key;
            switch (ev.key.keysym.sym) {
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    key = input::Key::enter;
                    break;
                case SDLK_ESCAPE:
                    key = input::Key::escape;
                    break;
                case SDLK_TAB:
                    key = input::Key::tab;
                    break;
                case SDLK_SPACE:
                    key = input::Key::space;
                    break;
                case SDLK_LEFT:
                    key = input::Key::left;
                    break;
                case SDLK_RIGHT:
                    key = input::Key::right;
                    break;
                case SDLK_UP:
                    key = input::Key::up;
                    break;
                case SDLK_DOWN:
                    key = input::Key::down;
                    break;
                case SDLK_BACKSPACE:
                    if (!native::keyboardFocus())
                        e.offerHostEvent(input::KeyInput{input::Key::backspace, false});
                    break;
                default:
                    // A digit typed while no text input has the focus goes to the screen (a
                    // digit pad); a focused input gets its text from the page's own input.
                    if (ev.key.keysym.sym >= SDLK_0 && ev.key.keysym.sym <= SDLK_9 &&
                        !native::keyboardFocus())
                        e.offerHostEvent(
                            input::TextInput{std::string(1, static_cast<char>(ev.key.keysym.sym))});
                    break;
            }
            if (key) e.offerHostEvent(input::KeyInput{*key, shift});
            break;
        }
        default:
            break;
    }
}

void WebHost::followViewport() {
    float v[7];
    brivolenPageViewport(v);
    Viewport now{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    if (now.width == viewport_.width && now.height == viewport_.height &&
        now.pixelRatio == viewport_.pixelRatio && now.insetTop == viewport_.insetTop &&
        now.insetBottom == viewport_.insetBottom && now.insetLeft == viewport_.insetLeft &&
        now.insetRight == viewport_.insetRight)
        return;
    viewport_ = now;
    SDL_SetWindowSize(screen_.window(), std::max(1, static_cast<int>(std::lround(now.width))),
                      std::max(1, static_cast<int>(std::lround(now.height))));
    exposed_ = true;
    display::markDirty();
}

// The hidden input follows the keyboard focus: shown over the focused input while it has it,
// blurred (the phone's keyboard goes down) when it loses it.
void WebHost::followKeyboardFocus() {
    native::TextInput* focus = native::keyboardFocus();
    if (focus && (!focus->isShown() || !focus->isEditable())) focus = nullptr;
    if (!focus) {
        if (shownInput_) brivolenPageHideInput();
        shownInput_ = nullptr;
        return;
    }
    auto b = focus->bounds();
    auto a = contentToPage(b.xMin, b.yMin);
    auto z = contentToPage(b.xMax, b.yMax);
    auto fontTop = contentToPage(0, 0), fontBottom = contentToPage(0, focus->fontSize());
    // Shown anew when the focus moves, and moved along when its input moves (a scrolled form).
    std::array<float, 4> place{a[0], a[1], z[0] - a[0], z[1] - a[1]};
    if (focus != shownInput_ || place != shownPlace_) {
        brivolenPageShowInput(focus->isMultiline() ? 1 : 0, place[0], place[1], place[2], place[3],
                              fontBottom[1] - fontTop[1], focus->text().c_str());
        shownInput_ = focus;
        shownPlace_ = place;
    }
}

void WebHost::inputChanged(const std::string& text, bool submitted) {
    wake();
    native::TextInput* focus = native::keyboardFocus();
    if (!focus || focus != shownInput_ || !focus->isEditable()) return;
    if (text != focus->text()) focus->fill(text);
    if (submitted) engine_->offerHostEvent(input::KeyInput{input::Key::enter, false});
    // The input may have refused part of it (a length limit): the page shows what it kept.
    if (shownInput_ == native::keyboardFocus() && shownInput_->text() != text)
        brivolenPageSetInputText(shownInput_->text().c_str());
    display::markDirty();
}

void WebHost::inputKey(int which, bool shift) {
    engine_->offerHostEvent(
        input::KeyInput{which == 0 ? input::Key::tab : input::Key::escape, shift});
    display::markDirty();
}

void WebHost::syncDocuments() {
    // The copy starts after the frame: a commit is told before SQLite has finished it (its
    // journal is still there), and bursts of commits make one copy.
    syncWanted_ = true;
}

void WebHost::startSync() {
    if (!syncWanted_ || syncRunning_) return;
    syncRunning_ = true;
    syncWanted_ = false;
    brivolenPageSaveDocuments();
}

void WebHost::documentsSynced(bool ok) {
    syncRunning_ = false;
    wake();
    if (ok) {
        syncFailures_ = 0;
        return;
    }
    // A file can go while the copy reads the folder (a journal a later commit removed): the
    // copy is tried again, and only a copy that keeps failing is a loss to tell.
    if (++syncFailures_ < maxSyncTries) {
        syncWanted_ = true;
        return;
    }
    syncFailures_ = 0;
    engine_->system.documentsNotKept();
}

void WebHost::draw() {
    std::uint64_t signature = render::frameSignature(engine_->stage, &engine_->overlay);
    if (display::isDirty() || exposed_ || signature != drawnSignature_) {
        screen_.renderer()->draw(engine_->stage, &engine_->overlay, view(), clock_->nowMs());
        SDL_RenderPresent(screen_.sdl());
        display::clearDirty();
        drawnSignature_ = signature;
        exposed_ = false;
        if (!firstPaintDrawn_) {
            firstPaintDrawn_ = true;
            if (onFirstPaint) onFirstPaint();
        }
        // The first whole picture of a screen past the splash (home): what the page counts as
        // started.
        auto& scenes = engine_->scenes;
        if (!firstFrameDrawn_ && !scenes.isTransitioning() && !scenes.currentKey().empty() &&
            scenes.currentKey() != "splash") {
            firstFrameDrawn_ = true;
            if (onFirstFrame) onFirstFrame();
        }
    }
}

void WebHost::drawNow() {
    screen_.renderer()->draw(engine_->stage, &engine_->overlay, view(), clock_->nowMs());
    SDL_RenderPresent(screen_.sdl());
}

void WebHost::step() {
    double now;
    if (virtualClock_) {
        ++frameIndex_;
        now = frameIndex_ * frameMs;
        virtualClock_->set(now);
    } else {
        now = clock_->nowMs();
    }
    if (audio_) audio_->update(now);
    auto before = beforeFrame;
    for (auto& fn : before)
        if (fn) fn(now);
    engine_->frame();
    followKeyboardFocus();
    // A frame run outside the loop (a touch's own handler, the driver) may have started
    // something that moves.
    wake();
}

void WebHost::advance(double ms) {
    if (!virtualClock_) return;
    double target = virtualClock_->nowMs() + ms;
    while ((frameIndex_ + 1) * frameMs <= target + 1e-6) step();
}

void WebHost::pump() {
    SDL_Event ev;
    bool any = false;
    while (SDL_PollEvent(&ev)) {
        handle(ev);
        any = true;
    }
    if (!any) return;
    // On the virtual clock a frame runs without moving the clock, so the touch is taken now.
    if (virtualClock_) {
        engine_->frame();
        followKeyboardFocus();
        wake();
    } else {
        step();
    }
}

void WebHost::loop() {
    brivolenPageLoopTurn();
    followViewport();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(ev);
    if (virtualClock_) {
        // Time moves only on the driver's `wait`; touches are still taken as they come.
        engine_->frame();
        followKeyboardFocus();
    } else {
        step();
    }
    draw();
    if (mirror_) {
        auto a = contentToPage(0, 0);
        auto z = contentToPage(engine_->display.contentWidth, engine_->display.contentHeight);
        mirror_->afterFrame({a[0], a[1], z[0], z[1]});
    }
    startSync();
    rest();
}

// A page at rest asks the browser for nothing: the loop pauses until input, a posted
// completion or the next timer, so a phone showing a still screen spends no battery on it.
void WebHost::rest() {
    double now = clock_->nowMs();
    double due = engine_->nextFrameDueMs();
    if (audio_) due = std::min(due, audio_->nextDueMs(now));
    // On the virtual clock (the page under test) time moves only on the driver's `wait`, and the
    // loop turns every frame as it always has, so the mirror and the page follow each frame.
    if (virtualClock_ || resting_ || syncWanted_ || due <= now + frameMs) return;
    resting_ = true;
    emscripten_pause_main_loop();
    if (std::isfinite(due))
        restTimer_ = emscripten_set_timeout(
            [](void* host) {
                auto* h = static_cast<WebHost*>(host);
                h->restTimer_ = 0;
                h->wake();
            },
            due - now, this);
}

void WebHost::wake() {
    if (!resting_) return;
    resting_ = false;
    if (restTimer_ != 0) emscripten_clear_timeout(restTimer_);
    restTimer_ = 0;
    emscripten_resume_main_loop();
}

void WebHost::press(float x, float y) {
    engine_->input.push(input::Phase::began, x, y);
    step();
}
void WebHost::move(float x, float y) {
    engine_->input.push(input::Phase::moved, x, y);
    step();
}
void WebHost::release(float x, float y) {
    engine_->input.push(input::Phase::ended, x, y);
    step();
}

}  // namespace engine::host::web
