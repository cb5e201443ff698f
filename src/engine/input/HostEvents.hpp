#pragma once
// The engine's own typed events: the desktop host translates SDL's events into these, once, at
// the boundary; nothing above the host sees SDL's event types.
#include <string>
#include <variant>

#include "engine/input/Input.hpp"

namespace engine::input {

struct TouchInput {
    Phase phase = Phase::began;
    float x = 0, y = 0;  ///< content units
    int id = 0;
};
/// Committed text from the keyboard or an input method (UTF-8).
struct TextInput {
    std::string utf8;
};
/// An input method's composition in progress (shown, not yet committed).
struct TextEditing {
    std::string composition;
    int cursor = 0;
};
enum class Key {
    backspace,
    del,
    left,
    right,
    up,
    down,
    home,
    end,
    enter,
    escape,
    tab,
    copy,
    paste,
    cut,
    selectAll,
    space
};
struct KeyInput {
    Key key = Key::enter;
    bool shift = false;
};
/// The window gained or lost focus: the application state.
struct FocusChange {
    bool focused = true;
};
struct Quit {};

using HostEvent = std::variant<TouchInput, TextInput, TextEditing, KeyInput, FocusChange, Quit>;

}  // namespace engine::input
