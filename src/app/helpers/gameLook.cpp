#include "app/helpers/gameLook.hpp"

#include "app/config.hpp"

namespace app::game {

using namespace engine;

std::shared_ptr<display::Group> addButton(Frame& frame, display::Group* parent,
                                          const ButtonDef& def, std::function<void()> action) {
    auto g = display::newGroup(parent);
    auto face = display::newImageRect(g.get(), def.image, def.width, def.height);
    face->x = def.x;
    face->y = def.y;
    face->fill = textOn(shellColors().foreground, {1, 1, 1, 1});
    auto label = display::newText(g.get(), def.label, def.x, def.y, roman, def.fontSize, 0,
                                  display::Align::center);
    label->fill = {1, 1, 1, 1};
    frame.addButton(g, std::move(action), def.id);
    return g;
}

}  // namespace app::game
