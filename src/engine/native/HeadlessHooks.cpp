#include "engine/native/HeadlessHooks.hpp"

#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/native/WebView.hpp"

namespace engine::native {
namespace {

using host::headless::escapeText;
using host::headless::formatNumber;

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

}  // namespace

void wireHeadless(host::headless::HeadlessHost& host) {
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

}  // namespace engine::native
