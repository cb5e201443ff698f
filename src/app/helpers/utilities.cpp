#include "app/helpers/utilities.hpp"

#include <cmath>
#include <cstdio>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/stores.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/core/Log.hpp"
#include "engine/system/Assets.hpp"

namespace app::utilities {

using namespace engine;

namespace {

std::unique_ptr<State>& loaded() {
    static std::unique_ptr<State> s;
    return s;
}

// The side menu that is open (at most one), and whether it is already closing.
struct Menu {
    std::shared_ptr<display::Group> group;
    std::shared_ptr<bool> closing;
};
Menu& openMenu() {
    static Menu m;
    return m;
}

void load(State& s) {
    auto& e = Engine::current();
    // Channels 1 to 3 stay out of the automatic choice: music on 2, the reminder editor's
    // preview on 3.
    if (e.audio) e.audio->reserveChannels(3);
    s.content = content::loadContent(system::assetPath("content"),
                                     [](const std::string& line) { engine::core::log(line); });
    // One new order of tips per run, the same for the whole run.
    shuffle(s.content.healthTip);
    // The track player, with the stored volume and track.
    loadPlayer(s.player, s.content.songs);
}

}  // namespace

State& state() {
    auto& s = loaded();
    if (!s) {
        s = std::make_unique<State>();
        load(*s);
    }
    return *s;
}

void unload() {
    loaded().reset();
    openMenu() = {};
}

bool isLoaded() {
    return loaded() != nullptr;
}

const std::vector<content::Topic>& menuInfo() {
    return state().content.menuInfo;
}

const content::Topic* topic(int index) {
    const auto& topics = menuInfo();
    if (index < 1 || index > static_cast<int>(topics.size())) return nullptr;
    return &topics[static_cast<size_t>(index - 1)];
}

const std::vector<std::string>& healthTip() {
    return state().content.healthTip;
}

const std::vector<content::CrisisPage>& crisisCard() {
    return state().content.crisisCard;
}

void showAlert(const std::string& title, const std::string& message, const std::string& button,
               std::function<void()> onClose) {
    Engine::current().alerts.show(title, message, {button}, [onClose = std::move(onClose)](int) {
        if (onClose) onClose();
    });
}

void showPrompt(const std::string& title, const std::string& message, const std::string& first,
                const std::string& second, std::function<void(bool)> answer) {
    Engine::current().alerts.show(title, message, {first, second},
                                  [answer = std::move(answer)](int index) {
                                      if (!answer) return;
                                      if (index == 1)
                                          answer(false);
                                      else if (index == 2)
                                          answer(true);
                                  });
}

namespace {
bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool inAddressSet(char c) {
    return isAlnum(c) || c == '.' || c == '%' || c == '+' || c == '-';
}

// Somewhere in the text: set characters, "@", set characters, ".", then two to four letters or
// digits. An at sign qualifies when a set character stands before it and, in the run of set
// characters after it, some dot has at least one set character before it and two letters or
// digits after it.
bool holdsAddress(const std::string& t) {
    for (size_t at = 1; at < t.size(); ++at) {
        if (t[at] != '@' || !inAddressSet(t[at - 1])) continue;
        size_t end = at + 1;
        while (end < t.size() && inAddressSet(t[end])) ++end;
        for (size_t dot = at + 2; dot + 2 < end; ++dot)
            if (t[dot] == '.' && isAlnum(t[dot + 1]) && isAlnum(t[dot + 2])) return true;
    }
    return false;
}
}  // namespace

bool checkEmail(const std::string& text) {
    bool ok = holdsAddress(text);
    engine::core::log(text + (ok ? " IS formatted properly." : " is NOT formatted properly."));
    return ok;
}

std::string formatTimeString(double seconds) {
    long long minutes = static_cast<long long>(std::floor(seconds / 60));
    long long rest = static_cast<long long>(std::floor(std::fmod(seconds, 60.0)));
    if (rest < 0) rest += 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", minutes, rest);
    return std::string(buf).substr(0, 5);
}

int randomUpTo(int high) {
    return Engine::current().system.random(1, high);
}

void shuffleWithoutList() {
    engine::core::log("table.shuffle() expected a table, got nil");
}

std::string identity(const DumpTable& table) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "table: %p", static_cast<const void*>(&table));
    return buf;
}

namespace {

std::string valueText(const DumpValue& v) {
    struct Visit {
        std::string operator()(std::monostate) const { return "nil"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(double n) const {
            if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15)
                return std::to_string(static_cast<long long>(n));
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.14g", n);
            return buf;
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const std::shared_ptr<DumpTable>& t) const {
            return t ? identity(*t) : "nil";
        }
    };
    return std::visit(Visit{}, v.value);
}

const DumpTable* tableOf(const DumpValue& v) {
    auto* t = std::get_if<std::shared_ptr<DumpTable>>(&v.value);
    return t && *t ? t->get() : nullptr;
}

void dumpInto(const DumpValue& v, const std::string& indent, std::vector<const void*>& seen,
              std::vector<std::string>& out) {
    const DumpTable* table = tableOf(v);
    const void* key = table ? static_cast<const void*>(table) : nullptr;
    if (key && std::find(seen.begin(), seen.end(), key) != seen.end()) {
        out.push_back(indent + "*" + identity(*table));
        return;
    }
    if (!table) {
        out.push_back(indent + valueText(v));
        return;
    }
    seen.push_back(key);
    for (const auto& [k, val] : table->entries) {
        if (tableOf(val)) {
            out.push_back(indent + "[" + k + "] => " + identity(*table) + " {");
            dumpInto(val, indent + std::string(k.size() + 8, ' '), seen, out);
            out.push_back(indent + std::string(k.size() + 6, ' ') + "}");
        } else if (auto* s = std::get_if<std::string>(&val.value)) {
            out.push_back(indent + "[" + k + "] => \"" + *s + "\"");
        } else {
            out.push_back(indent + "[" + k + "] => " + valueText(val));
        }
    }
}

}  // namespace

std::vector<std::string> print_r(const DumpValue& value) {
    std::vector<std::string> out;
    std::vector<const void*> seen;
    if (const DumpTable* t = tableOf(value)) {
        out.push_back(identity(*t) + " {");
        dumpInto(value, "  ", seen, out);
        out.push_back("}");
    } else {
        dumpInto(value, "  ", seen, out);
    }
    out.push_back("");
    for (const auto& line : out) engine::core::log(line);
    return out;
}

Native nativeOf(const std::shared_ptr<native::NativeObject>& object) {
    std::weak_ptr<native::NativeObject> weak = object;
    return {[weak] {
                auto o = weak.lock();
                return o && !o->isRemoved();
            },
            [weak](bool visible) {
                if (auto o = weak.lock(); o && !o->isRemoved()) o->setVisible(visible);
            }};
}

display::Group* menuGroup() {
    auto& m = openMenu();
    return m.group && !m.group->isRemoved() ? m.group.get() : nullptr;
}

namespace {

struct MenuItem {
    std::string text, key;
    int index = 0;
};

std::vector<MenuItem> menuItems() {
    std::vector<MenuItem> items{{"Home", "home", 0}};
    int i = 1;
    for (const auto& t : menuInfo()) items.push_back({t.text, t.sceneName, i++});
    items.push_back({"Play the Game", "gameMenu", 0});
    return items;
}

// Removes a menu group later, unless a newer menu has replaced it in the meantime.
void removeMenuGroup(const std::shared_ptr<display::Group>& group) {
    if (!group) return;
    group->removeSelf();
    auto& m = openMenu();
    if (m.group == group) m = {};
}

}  // namespace

void showMenu(display::Group& view, std::vector<Native> natives) {
    auto& e = Engine::current();
    auto viewPtr = std::static_pointer_cast<display::Group>(view.shared_from_this());
    // One menu at a time: a menu still leaving with the previous screen goes now.
    if (auto& old = openMenu(); old.group) removeMenuGroup(old.group);

    auto group = display::newGroup(&e.stage);
    group->toBack();
    auto closing = std::make_shared<bool>(false);
    openMenu() = {group, closing};

    for (auto& n : natives)
        if (n.exists && n.exists() && n.setVisible) n.setVisible(false);

    float w = contentWidth, h = contentHeight;
    auto shield = display::newRect(&view, w / 2 - view.x, h / 2 - view.y, w, h);
    shield->isVisible = false;
    shield->isHitTestable = true;
    shield->id = "menuShield";
    // A hairline along the screen's left edge, so the sliding screen reads as a sheet over the
    // menu.
    auto edge = display::newLine(&view, -view.x, 0, -view.x, h);
    edge->stroke = {0.8f, 0.8f, 0.8f, 1};
    edge->strokeWidth = 1;

    e.tweens.to(viewPtr, {.time = 160, .x = isTablet ? 120.0f : 200.0f});

    auto close = [viewPtr, group, closing, shield, edge, natives]() {
        if (*closing) return;
        *closing = true;
        Engine::current().tweens.to(
            viewPtr, {.time = 200, .x = 0.0f, .onComplete = [group, shield, edge, natives] {
                          shield->removeSelf();
                          edge->removeSelf();
                          removeMenuGroup(group);
                          for (auto& n : natives)
                              if (n.exists && n.exists() && n.setVisible) n.setVisible(true);
                      }});
    };
    input::addTouchListener(*shield, [close](const input::TouchEvent& ev) {
        if (ev.phase == input::Phase::ended) close();
        return true;
    });

    // Leaves for another screen: the view slides out, the new one comes in from the right, and
    // the menu group goes once it is covered.
    auto leave = [viewPtr, group, closing](const std::string& key, int index, bool viaLoading) {
        *closing = true;
        Engine::current().tweens.to(
            viewPtr, {.time = 100, .x = contentWidth, .onComplete = [=] {
                          if (viaLoading) {
                              scene::Params p;
                              p.set("sceneName", "scenes." + key).set("sceneInfoIndex", index);
                              Engine::current().scenes.gotoScene(
                                  "loading", {.effect = scene::Effect::none, .params = p});
                          } else {
                              openScreen(key, scene::Effect::fromRight, index);
                          }
                          Engine::current().timers.after(sceneTransSpeed,
                                                         [group] { removeMenuGroup(group); });
                      }});
    };

    auto items = menuItems();
    const int n = static_cast<int>(items.size());
    const Color grey{0.6f, 0.6f, 0.6f, 1};
    auto separator = [&](float y, float x, float width, double delay) {
        auto line = display::newLine(group.get(), x - width / 2, y, x + width / 2, y);
        line->stroke = grey;
        line->strokeWidth = 1;
        if (delay > 0) {
            line->alpha = 0;
            e.tweens.to(line, {.time = 200, .delay = delay, .alpha = 1.0f});
        }
    };
    float rowH = isTablet ? 35.0f : (h - 55 - yTopSafe - yBotSafe) / n;
    float labelX = isTablet ? 60.0f : 100.0f;
    float areaW = isTablet ? 120.0f : 200.0f;
    float areaH = isTablet ? 35.0f : 44.0f;
    if (isTablet)
        separator(0, 60, 100, 0);
    else
        separator(44 + yTopSafe, 100, 160, 0);

    for (int i = 1; i <= n; ++i) {
        const MenuItem& item = items[static_cast<size_t>(i - 1)];
        float sepY, centreY;
        if (isTablet) {
            sepY = 35.0f * i;
            centreY = 35.0f * (i - 1) + 18;
        } else {
            sepY = std::floor(44 + yTopSafe + i * rowH);
            centreY = sepY - rowH / 2;
        }
        separator(sepY, labelX, isTablet ? 100.0f : 160.0f, 20 + 40.0 * i);

        auto area = display::newRect(group.get(), labelX, centreY, areaW, areaH);
        area->isVisible = false;
        area->isHitTestable = true;
        area->id = "menu:" + item.text;
        auto label = display::newText(group.get(), item.text, -100, centreY, italic,
                                      isTablet ? 10.0f : 15.0f, isTablet ? 120.0f : 140.0f,
                                      display::Align::center);
        label->fill = grey;
        label->alpha = 0;
        e.tweens.to(label, {.time = 200, .delay = 20 + 30.0 * i, .x = labelX, .alpha = 1.0f});

        input::addTouchListener(*area, [item, close, leave, closing](const input::TouchEvent& ev) {
            if (ev.phase != input::Phase::ended || *closing) return true;
            std::string current = Engine::current().scenes.currentKey();
            if (current == "help_menu" && item.key == "help_menu") {
                if (Engine::current().scenes.isRegistered("loading"))
                    leave(item.key, item.index, true);
            } else if (current == item.key) {
                close();
            } else if (!Engine::current().scenes.isRegistered(item.key)) {
                engine::core::log("menu: the screen \"" + item.key + "\" is not in this build yet");
            } else {
                leave(item.key, item.index, false);
            }
            return true;
        });
    }
}

}  // namespace app::utilities
