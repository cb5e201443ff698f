#pragma once
// What the game's three screens share in their look: the button face with its white label,
// and the darker shade of the Shell foreground that their texts and faces use so that every
// label stays readable. Event thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/helpers/frame.hpp"

namespace app::game {

/// The Shell foreground darkened until white on it, and it on the Shell background, reach 4.5:1.
Color ink();

struct ButtonDef {
    std::string label;
    float x = 0, y = 0;  ///< the centre
    float width = 84, height = 34;
    float fontSize = 14;
    /// "images/snake/btnSmall.png" or "images/snake/btnLarge.png".
    std::string image = "images/snake/btnSmall.png";
    std::string id;
};

/// A face tinted in `ink()` with its label over it, in `parent`, pressed under the frame's one
/// press rule.
std::shared_ptr<engine::display::Group> addButton(Frame& frame, engine::display::Group* parent,
                                                  const ButtonDef& def,
                                                  std::function<void()> action);

}  // namespace app::game
