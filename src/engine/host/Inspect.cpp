/*
 * Lets a host read what is on screen as text and put text into native inputs. shownObjects
 * flattens the stage and the overlay into one list, which findText, findId and findImage filter by
 * exact match, while dumpTree and nativeLines write one line per shown item. fillInput and
 * typeInput choose a single input, by placeholder or by keyboard focus. Each call reads the
 * engine's current state afresh.
 */
#include "engine/host/Inspect.hpp"

#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/native/TextInput.hpp"
#include "engine/native/WebView.hpp"

namespace engine::host {

// Works byte by byte, so UTF-8 sequences pass through unchanged; line breaks and zero bytes become
// two visible characters, which keeps a value on one output line.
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

// Gives two decimals at most, without trailing zeros: 12.50 becomes "12.5", 3.00 becomes "3", and
// -0.004 is zeroed first so that it prints as "0".
std::string formatNumber(double v) {
    if (std::fabs(v) < 0.005) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    // Infinity and NaN print without a point and are left as they are.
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
    // The kind is tested before the cast, because a web view is no TextInput and static_cast would
    // not notice.
    if (o->kind() == NativeKind::web || !o->isShown()) return nullptr;
    auto* in = static_cast<TextInput*>(o.get());
    return in->isEditable() ? in : nullptr;
}

}  // namespace

bool fillInput(Engine& engine, const std::string& placeholder, const std::string& text) {
    auto objects = nativeObjects(engine);
    // Goes from the newest input back, so of two with the same placeholder the one on top is
    // filled.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        TextInput* in = typeable(*it);
        if (in && in->placeholder() == placeholder) {
            in->fill(text);
            return true;
        }
    }
    return false;
}

bool typeInput(Engine& engine, const std::string& text) {
    (void)nativeObjects(engine);
    TextInput* in = keyboardFocus();
    // Focus alone is not enough: a focused input that is hidden or not editable is refused too.
    if (!in || !in->isShown() || !in->isEditable()) return false;
    in->fill(text);
    return true;
}

std::vector<std::string> nativeLines(Engine& engine) {
    std::vector<std::string> out;
    for (auto& o : nativeObjects(engine)) {
        if (!o->isShown()) continue;
        if (o->kind() == NativeKind::web) {
            auto* web = static_cast<WebView*>(o.get());
            out.push_back("web \"" + escapeText(web->title(), true) + "\" url=" + web->url() + " " +
                          place(web->bounds()) + (web->isLoading() ? " loading" : ""));
            for (auto& line : web->pageTexts())
                out.push_back("  text \"" + escapeText(line.text, true) + "\"" +
                              (line.link.empty() ? "" : " link=" + line.link) + " " +
                              place(line.bounds));
            // Keeps web views away from the TextInput cast below.
            continue;
        }
        auto* in = static_cast<TextInput*>(o.get());
        std::string line = o->kind() == NativeKind::field ? "field" : "box";
        // The placeholder is written only while the input is empty, so a line with placeholder=
        // also tells that it holds no text.
        if (in->text().empty())
            line += " placeholder=\"" + escapeText(in->placeholder(), true) + "\"";
        else
            line += " \"" + escapeText(in->text(), true) + "\"";
        line += " " + place(in->bounds());
        if (in->hasKeyboardFocus()) line += " focus";
        out.push_back(line);
    }
    return out;
}

std::vector<Found> shownObjects(Engine& engine) {
    std::vector<Found> out;
    // The screens first, then what draws above them (native inputs, web pages, alert cards),
    // so that the top-most match is the last one.
    for (display::Group* layer : {static_cast<display::Group*>(&engine.stage), &engine.overlay}) {
        // Starts at the children, so neither root is listed. The results hold plain pointers and
        // bounds taken now: use them before the tree changes.
        for (auto& child : layer->children()) {
            display::walk(*child, [&](display::Object& o, int) {
                if (o.isShown()) out.push_back({&o, o.contentBounds()});
            });
        }
    }
    return out;
}

std::vector<Found> findText(Engine& engine, const std::string& text) {
    std::vector<Found> out;
    for (auto& f : shownObjects(engine))
        if (auto* t = dynamic_cast<display::Text*>(f.object); t && t->text() == text)
            out.push_back(f);
    return out;
}

std::vector<Found> findId(Engine& engine, const std::string& id) {
    std::vector<Found> out;
    for (auto& f : shownObjects(engine))
        if (f.object->id == id) out.push_back(f);
    return out;
}

std::vector<Found> findImage(Engine& engine, const std::string& path) {
    std::vector<Found> out;
    for (auto& f : shownObjects(engine))
        if (auto* i = dynamic_cast<display::Image*>(f.object); i && i->path() == path)
            out.push_back(f);
    return out;
}

std::string dumpTree(Engine& engine, const std::vector<std::string>& extra) {
    auto& stage = engine.stage;
    std::string out = "screen: " + formatNumber(stage.contentWidth) + " " +
                      formatNumber(stage.contentHeight) + "\n";
    // Indexed by display::Kind, so the order here must follow that enum.
    static const char* kinds[] = {"group", "container", "rect", "line", "image", "text"};
    std::function<void(display::Object&, int)> visit = [&](display::Object& o, int depth) {
        // Returning here drops the whole subtree, which loses nothing: an object counts as shown
        // only when its ancestors are visible and their combined opacity is not zero.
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
    // Only the stage is walked, not the overlay; its children start at depth 0, so a child of a
    // top-level group is indented by two spaces.
    for (auto& child : stage.children()) visit(*child, 0);
    for (auto& l : extra) out += l + "\n";
    return out;
}

}  // namespace engine::host
