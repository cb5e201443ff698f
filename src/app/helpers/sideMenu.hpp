#pragma once
// The side menu: "Home", the topics and "Play the Game", under the current screen, which
// slides aside to show it. At most one is open; it outlives the screen that opened it only
// while that screen slides out. Event thread only.
#include <functional>
#include <memory>
#include <vector>

#include "engine/display/Display.hpp"
#include "engine/native/Natives.hpp"

namespace engine {
class Engine;
}

namespace app::utilities {

/// Something drawn above the display list (text field, text box, web view) that the side menu
/// hides while it is open: whether it still exists, and how to show or hide it.
struct Native {
    std::function<bool()> exists;
    std::function<void(bool visible)> setVisible;
};
/// The side menu's view of a native object: hidden and shown again while it still exists.
Native nativeOf(const std::shared_ptr<engine::native::NativeObject>& object);

/// The side menu: slides `view` (the current screen's whole group) aside and lists "Home", the
/// topics and "Play the Game"; the natives are hidden while it is open.
void showMenu(engine::Engine& engine, engine::display::Group& view,
              std::vector<Native> natives = {});
/// The open side menu's group, or null.
engine::display::Group* menuGroup();
/// Removes the open menu if it belongs to `view`: a screen that ends while its menu is open
/// (left by something other than the menu) takes the menu with it.
void closeMenuOf(const engine::display::Group& view);
/// Forgets the open menu (each start of the app: the old engine took its group with it).
void forgetMenu();

}  // namespace app::utilities
