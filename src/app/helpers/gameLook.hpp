#pragma once
// The button of the game's three screens: a face in the Shell foreground, darkened just enough
// that its white label reads, pressed under the frame's one press rule. Event thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/helpers/frame.hpp"

namespace app::game {

struct ButtonDef {
    std::string label;
    float x = 0, y = 0;  ///< the centre
    float width = 84, height = 34;
    float fontSize = 14;
    /// "images/snake/btnSmall.png" or "images/snake/btnLarge.png".
    std::string image = "images/snake/btnSmall.png";
    std::string id;
};

/// The face with its label over it, in `parent`; `action` runs on a release on it.
std::shared_ptr<engine::display::Group> addButton(Frame& frame, engine::display::Group* parent,
                                                  const ButtonDef& def,
                                                  std::function<void()> action);

}  // namespace app::game
