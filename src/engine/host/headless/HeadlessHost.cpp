#include "engine/host/headless/HeadlessHost.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/Audio.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/native/WebView.hpp"
#include "engine/system/Notifications.hpp"

namespace engine::host::headless {
namespace {
constexpr double frameMs = 1000.0 / 60.0;
}

std::string escapeText(const std::string& text, bool quoted) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\0')
            out += "\\0";
        else if (quoted && c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out;
}

std::string formatNumber(double v) {
    if (std::fabs(v) < 0.005) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

namespace {

using native::keyboardFocus;
using native::NativeKind;
using native::NativeObject;
using native::nativeObjects;
using native::TextInput;
using native::WebView;

std::string place(const display::Bounds& b) {
    return "x=" + formatNumber(b.xMin) + " y=" + formatNumber(b.yMin) +
           " w=" + formatNumber(b.width()) + " h=" + formatNumber(b.height());
}

// An input a user could type into: shown and editable. Of several, the last made is on top.
TextInput* typeable(const std::shared_ptr<NativeObject>& o) {
    if (o->kind() == NativeKind::web || !o->isShown()) return nullptr;
    auto* in = static_cast<TextInput*>(o.get());
    return in->isEditable() ? in : nullptr;
}

// The driver's `fill`, `type` and the native lines of `dump`.
void wireNatives(HeadlessHost& host) {
    Engine* engine = &host.engine();
    host.fillInput = [engine](const std::string& placeholder, const std::string& text) {
        auto objects = nativeObjects(*engine);
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            TextInput* in = typeable(*it);
            if (in && in->placeholder() == placeholder) {
                in->fill(text);
                return true;
            }
        }
        return false;
    };
    host.typeInput = [engine](const std::string& text) {
        (void)nativeObjects(*engine);
        TextInput* in = keyboardFocus();
        if (!in || !in->isShown() || !in->isEditable()) return false;
        in->fill(text);
        return true;
    };
    host.dumpNatives = [engine] {
        std::vector<std::string> out;
        for (auto& o : nativeObjects(*engine)) {
            if (!o->isShown()) continue;
            if (o->kind() == NativeKind::web) {
                auto* web = static_cast<WebView*>(o.get());
                out.push_back("web \"" + escapeText(web->title(), true) + "\" url=" + web->url() +
                              " " + place(web->bounds()) + (web->isLoading() ? " loading" : ""));
                for (auto& line : web->pageTexts())
                    out.push_back("  text \"" + escapeText(line.text, true) + "\"" +
                                  (line.link.empty() ? "" : " link=" + line.link) + " " +
                                  place(line.bounds));
                continue;
            }
            auto* in = static_cast<TextInput*>(o.get());
            std::string line = o->kind() == NativeKind::field ? "field" : "box";
            if (in->text().empty())
                line += " placeholder=\"" + escapeText(in->placeholder(), true) + "\"";
            else
                line += " \"" + escapeText(in->text(), true) + "\"";
            line += " " + place(in->bounds());
            if (in->hasKeyboardFocus()) line += " focus";
            out.push_back(line);
        }
        return out;
    };
}

}  // namespace

HeadlessHost::HeadlessHost(system::DeviceProfile device, std::time_t startEpoch, uint32_t seed)
    : startEpoch_(startEpoch) {
    engine_ = std::make_unique<Engine>(clock_, std::move(device));
    engine_->system.seed(seed);
    engine_->system.wallClock = [this] {
        return startEpoch_ + static_cast<std::time_t>(std::floor(virtualNow_ / 1000.0));
    };
    engine_->system.urlOpener = [this](const std::string& url) {
        openedUrls.push_back(url);
        return true;
    };
    engine_->notificationBackend = std::make_unique<HeadlessNotifications>();
    engine_->notifications =
        std::make_unique<system::Notifications>(clock_, *engine_->notificationBackend);
    engine_->reachability = std::make_unique<HeadlessReachability>();
    audio_ = std::make_unique<audio::null::SilentSink>(engine_->audio->mixer());
    beforeFrame.push_back([this](double t) { audio_->advanceTo(t); });
    deliverNotification = [this](const std::string& alert, const std::optional<std::string>& sound,
                                 bool active) {
        system::NotificationEvent event;
        event.applicationState = active ? "active" : "inactive";
        event.alert = alert;
        event.sound = sound;
        engine_->notifications->deliver(event);
    };
    wireNatives(*this);
}

HeadlessHost::~HeadlessHost() {
    beforeFrame.clear();
    audio_.reset();
    engine_.reset();
}

HeadlessNotifications& HeadlessHost::notificationStore() {
    return static_cast<HeadlessNotifications&>(*engine_->notificationBackend);
}

HeadlessReachability& HeadlessHost::reachability() {
    return static_cast<HeadlessReachability&>(*engine_->reachability);
}

void HeadlessHost::step() {
    ++frameIndex_;
    double t = frameIndex_ * frameMs;
    clock_.set(t);
    virtualNow_ = std::max(virtualNow_, t);
    for (auto& fn : beforeFrame) fn(t);
    engine_->frame();
}

void HeadlessHost::advance(double ms) {
    double target = virtualNow_ + ms;
    while ((frameIndex_ + 1) * frameMs <= target + 1e-6) step();
    virtualNow_ = target;
}

void HeadlessHost::press(float x, float y) {
    engine_->input.push(input::Phase::began, x, y);
    step();
}
void HeadlessHost::move(float x, float y) {
    engine_->input.push(input::Phase::moved, x, y);
    step();
}
void HeadlessHost::release(float x, float y) {
    engine_->input.push(input::Phase::ended, x, y);
    step();
}
void HeadlessHost::tap(float x, float y) {
    press(x, y);
    release(x, y);
}

void HeadlessHost::drag(float x, float y, float dx, float dy, double ms) {
    press(x, y);
    int frames = std::max(1, static_cast<int>(std::lround(ms / frameMs)));
    for (int i = 1; i <= frames; ++i) {
        float p = static_cast<float>(i) / frames;
        move(x + dx * p, y + dy * p);
    }
    release(x + dx, y + dy);
}

std::vector<Found> HeadlessHost::shown() const {
    std::vector<Found> out;
    // The screens first, then what draws above them (native inputs, web pages, alert cards),
    // so that the top-most match is the last one.
    for (display::Group* layer :
         {static_cast<display::Group*>(&engine_->stage), &engine_->overlay}) {
        for (auto& child : layer->children()) {
            display::walk(*child, [&](display::Object& o, int) {
                if (o.isShown()) out.push_back({&o, o.contentBounds()});
            });
        }
    }
    return out;
}

std::vector<Found> HeadlessHost::findText(const std::string& text) const {
    std::vector<Found> out;
    for (auto& f : shown())
        if (auto* t = dynamic_cast<display::Text*>(f.object); t && t->text() == text)
            out.push_back(f);
    return out;
}

std::vector<Found> HeadlessHost::findId(const std::string& id) const {
    std::vector<Found> out;
    for (auto& f : shown())
        if (f.object->id == id) out.push_back(f);
    return out;
}

std::vector<Found> HeadlessHost::findImage(const std::string& path) const {
    std::vector<Found> out;
    for (auto& f : shown())
        if (auto* i = dynamic_cast<display::Image*>(f.object); i && i->path() == path)
            out.push_back(f);
    return out;
}

std::string HeadlessHost::dump() const {
    auto& stage = engine_->stage;
    std::string out = "screen: " + formatNumber(stage.contentWidth) + " " +
                      formatNumber(stage.contentHeight) + "\n";
    static const char* kinds[] = {"group", "container", "rect", "line", "image", "text"};
    std::function<void(display::Object&, int)> visit = [&](display::Object& o, int depth) {
        if (!o.isShown()) return;
        std::string line(static_cast<size_t>(depth) * 2, ' ');
        line += kinds[static_cast<int>(o.kind())];
        if (auto* t = dynamic_cast<display::Text*>(&o))
            line += " \"" + escapeText(t->text(), true) + "\"";
        if (!o.id.empty()) line += " #" + o.id;
        if (auto* i = dynamic_cast<display::Image*>(&o)) line += " file=" + i->path();
        auto b = o.contentBounds();
        line += " x=" + formatNumber(b.xMin) + " y=" + formatNumber(b.yMin) +
                " w=" + formatNumber(b.width()) + " h=" + formatNumber(b.height()) +
                " alpha=" + formatNumber(o.worldAlpha());
        out += line + "\n";
        if (auto* g = dynamic_cast<display::Group*>(&o))
            for (auto& child : g->children()) visit(*child, depth + 1);
    };
    for (auto& child : stage.children()) visit(*child, 0);
    if (dumpNatives)
        for (auto& l : dumpNatives()) out += l + "\n";
    return out;
}

}  // namespace engine::host::headless
