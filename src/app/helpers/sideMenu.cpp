#include "app/helpers/sideMenu.hpp"

#include <cmath>

#include "app/config.hpp"
#include "app/helpers/navigation.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/display/Contrast.hpp"
#include "engine/semantics/Semantics.hpp"

namespace app::utilities {

using namespace engine;
using display::Color;

namespace {

// The side menu that is open (at most one), and whether it is already closing.
struct Menu {
    std::shared_ptr<display::Group> group;
    std::shared_ptr<bool> closing;
    /// The screen's view the menu slid aside.
    const display::Group* view = nullptr;
};
Menu& openMenu() {
    static Menu m;
    return m;
}

}  // namespace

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

namespace {
void removeMenuGroup(const std::shared_ptr<display::Group>& group);
}

void forgetMenu() {
    openMenu() = {};
}

void closeMenuOf(const display::Group& view) {
    if (auto& m = openMenu(); m.group && m.view == &view) removeMenuGroup(m.group);
}

display::Group* menuGroup() {
    auto& m = openMenu();
    return m.group && !m.group->isRemoved() ? m.group.get() : nullptr;
}

namespace {

// The menu's sizes on one device profile: how far the screen slides aside, and each row's
// touch area, separator and label.
struct MenuLayout {
    float slide, labelX, areaWidth, areaHeight, separatorEnd, labelSize, labelWidth;
};
const MenuLayout phoneMenu{.slide = 200,
                           .labelX = 100,
                           .areaWidth = 200,
                           .areaHeight = 44,
                           .separatorEnd = 160,
                           .labelSize = 15,
                           .labelWidth = 140};
const MenuLayout tabletMenu{.slide = 120,
                            .labelX = 60,
                            .areaWidth = 120,
                            .areaHeight = 35,
                            .separatorEnd = 100,
                            .labelSize = 10,
                            .labelWidth = 120};

struct MenuItem {
    std::string text, key;
    int index = 0;
};

std::vector<MenuItem> menuItems() {
    std::vector<MenuItem> items{{"Home", scenes::homeKey.str(), 0}};
    int i = 1;
    for (const auto& t : menuInfo()) items.push_back({t.text, t.sceneName, i++});
    items.push_back({"Play the Game", scenes::gameMenuKey.str(), 0});
    items.push_back({"Accessibility", scenes::accessibilityKey.str(), 0});
    items.push_back({"Privacy", scenes::privacyKey.str(), 0});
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

void showMenu(Engine& engine, display::Group& view, std::vector<Native> natives) {
    auto& e = engine;
    auto viewPtr = std::static_pointer_cast<display::Group>(view.shared_from_this());
    // One menu at a time: a menu still leaving with the previous screen goes now.
    if (auto& old = openMenu(); old.group) removeMenuGroup(old.group);

    auto group = display::newGroup(&e.stage);
    group->toBack();
    auto closing = std::make_shared<bool>(false);
    openMenu() = {group, closing, &view};

    for (auto& n : natives)
        if (n.exists && n.exists() && n.setVisible) n.setVisible(false);

    float w = contentWidth, h = contentHeight;
    auto shield = display::newTouchArea(&view, w / 2 - view.x, h / 2 - view.y, w, h);
    shield->id = "menuShield";
    // A hairline along the screen's left edge, so the sliding screen reads as a sheet over the
    // menu.
    auto edge = display::newLine(&view, -view.x, 0, -view.x, h);
    edge->stroke = {0.8f, 0.8f, 0.8f, 1};
    edge->strokeWidth = 1;

    e.tweens.to(viewPtr, {.time = 160, .x = forDevice(phoneMenu, tabletMenu).slide});

    auto close = [&e, viewPtr, group, closing, shield, edge, natives]() {
        if (*closing) return;
        *closing = true;
        e.tweens.to(viewPtr,
                    {.time = 200, .x = 0.0f, .onComplete = [viewPtr, group, shield, edge, natives] {
                         shield->removeSelf();
                         edge->removeSelf();
                         viewPtr->semanticsInfo.reset();
                         removeMenuGroup(group);
                         for (auto& n : natives)
                             if (n.exists && n.exists() && n.setVisible) n.setVisible(true);
                     }});
    };
    input::onRelease(e.input, *shield, close, {.pressedAlpha = 1});
    // The open menu holds the keyboard and a screen reader, and the screen it slid aside is
    // out of their reach until it closes; Escape closes it.
    semantics::hide(view);
    semantics::describe(*group, {.modal = true,
                                 .perform =
                                     [close](semantics::Action, std::string_view) {
                                         close();
                                         return true;
                                     },
                                 .back = true});

    // Leaves for another screen: the view slides out, the new one comes in from the right, and
    // the menu group goes once it is covered.
    auto leave = [&e, viewPtr, group, closing](const std::string& key, int index, bool viaLoading) {
        *closing = true;
        e.tweens.to(viewPtr,
                    {.time = 100, .x = contentWidth, .onComplete = [=, &e] {
                         if (viaLoading) {
                             scene::Params p;
                             p.set("sceneName", "scenes." + key).set("sceneInfoIndex", index);
                             e.scenes.gotoScene(scenes::loadingKey.str(),
                                                {.effect = scene::Effect::none, .params = p});
                         } else {
                             openNamedScreen(e, key, scene::Effect::fromRight, index);
                         }
                         e.timers.after(sceneTransSpeed, [group] { removeMenuGroup(group); });
                     }});
    };

    auto items = menuItems();
    const int n = static_cast<int>(items.size());
    const Color grey{0.6f, 0.6f, 0.6f, 1};
    const Color labelInk{0.2f, 0.2f, 0.2f, 1};
    auto separator = [&](float y, float x, float width, double delay) {
        auto line = display::newLine(group.get(), x - width / 2, y, x + width / 2, y);
        line->stroke = grey;
        line->strokeWidth = 1;
        if (delay > 0) {
            line->alpha = 0;
            e.tweens.to(line, {.time = 200, .delay = delay, .alpha = 1.0f});
        }
    };
    // Tablets give each row 35 units from the top; phones share the height under the header,
    // which is known only here, after the safe area, so the row height is not in the layout.
    const MenuLayout& L = forDevice(phoneMenu, tabletMenu);
    float rowH = isTablet ? 35.0f : (h - 55 - yTopSafe - yBotSafe) / n;
    float labelX = L.labelX;
    float areaW = L.areaWidth;
    float areaH = L.areaHeight;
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
        separator(sepY, labelX, L.separatorEnd, 20 + 40.0 * i);

        auto area = display::newTouchArea(group.get(), labelX, centreY, areaW, areaH);
        area->id = "menu:" + item.text;
        // Upright regular type in a dark ink on the menu's white, so every item reads at a
        // glance; the separators keep the light grey.
        auto label = display::newText(group.get(), item.text, -100, centreY, roman, L.labelSize,
                                      L.labelWidth, display::Align::center);
        label->fill = labelInk;
        label->alpha = 0;
        e.tweens.to(label, {.time = 200, .delay = 20 + 30.0 * i, .x = labelX, .alpha = 1.0f});

        auto pick = [&e, item, close, leave, closing] {
            if (*closing) return;
            std::string current = e.scenes.currentKey();
            if (current == scenes::helpMenuKey.name && item.key == scenes::helpMenuKey.name) {
                if (e.scenes.isRegistered(scenes::loadingKey.str()))
                    leave(item.key, item.index, true);
            } else if (current == item.key) {
                close();
            } else if (!e.scenes.isRegistered(item.key)) {
                engine::core::log("menu: the screen \"" + item.key + "\" is not in this build yet");
            } else {
                leave(item.key, item.index, false);
            }
        };
        input::onRelease(e.input, *area, pick, {.pressedAlpha = 1});
    }
}

}  // namespace app::utilities
