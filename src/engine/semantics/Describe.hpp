#pragma once
// What a display object says of itself to the accessibility tree (role, name, value, state,
// actions), attached by whoever makes the object: the press helpers, the native inputs, the
// widgets, and a screen for what only it knows. The tree itself is in Semantics.hpp.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/display/Display.hpp"

namespace engine::semantics {

enum class Role { button, link, heading, text, image, slider, textField, toggle, tab, alertDialog };
enum class Action { press, increase, decrease, focus, setValue };

/// What a display object says of itself; attached to the object by the press helpers, the
/// natives and the widgets (a screen adds only what the engine cannot know).
struct Info {
    Role role = Role::text;
    std::string name;   ///< its label ("Save to Calendar", "Happy"); "" takes the texts it holds
    std::string value;  ///< the shown value ("Sad", "50 %", a field's text)
    std::optional<bool> checked;  ///< toggles: Repeat, Shuffle
    bool selected = false;        ///< tabs, the chart's range
    bool disabled = false;
    std::optional<double> minimum, maximum, current;  ///< sliders
    bool hidden = false;  ///< decorative: left out of the tree with what it holds
    bool modal = false;   ///< an alert, the side menu, an editor: holds the focus and
                          ///< hides everything drawn under it
    /// Runs an action other than press (increase, decrease, setValue); press taps the object.
    std::function<bool(Action, std::string_view value)> perform;
    /// Escape presses it: the screen's Back, an editor's close; on an open modal, Escape runs
    /// `perform` with `press` (the side menu closes).
    bool back = false;
    int headingLevel = 0;     ///< headings: 1 for a screen's title
    std::string description;  ///< read after the name (an alert's message)
    /// A screen's pages: Left and Right turn them wherever the focus is (a slider keeps them).
    bool pager = false;
    /// A scroll view: what it holds is in the tree even out of sight, and this scrolls the
    /// given bounds (content units on screen) into sight when the focus moves there.
    std::function<void(const display::Bounds&)> reveal;
    /// Brings what changes on its own (a field's text, a slider's place) up to date when a
    /// snapshot is taken.
    std::function<void(Info&)> update;
    /// A native field hidden only while its place is scrolled out of sight: it stays in the
    /// tree where it stands, and focusing it scrolls it back into sight.
    std::function<bool()> outOfSight;
};
/// Attaches (or replaces) what `object` says of itself.
void describe(display::Object& object, Info info);
/// What `object` says of itself; null when it was never described.
Info* infoOf(display::Object& object);
/// Names `object`, keeping the rest of what it says (a button made by a press helper).
void label(display::Object& object, std::string name);
/// Leaves `object` and what it holds out of the tree (a decorative picture).
void hide(display::Object& object);

}  // namespace engine::semantics
