/*
 * Makes the game screens' filled button from a `ButtonDef` and wires its release through the given
 * frame.
 */
#include "app/helpers/gameLook.hpp"

namespace app::game {

using namespace engine;

std::shared_ptr<display::Group> addButton(Frame& frame, display::Group* parent,
                                          const ButtonDef& def, std::function<void()> action) {
    // Contrast works both ways: a colour dark enough to read on white also carries the white
    // label.
    auto g =
        newFilledButton(parent, def.label, def.x, def.y, def.width, def.height,
                        textOn(shellColors().foreground, {1, 1, 1, 1}), def.fontSize, def.image);
    frame.addButton(g, std::move(action), def.id);
    return g;
}

}  // namespace app::game
