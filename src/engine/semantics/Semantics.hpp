#pragma once
// The accessibility tree: what a person can read or press on screen now, with its role, name,
// value, actions, bounds and place in reading order. The press helpers, the native inputs, the
// alerts and the widgets describe their objects themselves; a screen names only what the engine
// cannot know (a picture-only button, a slider's shown value). Each host exposes the tree its own
// way (the headless driver's `tree`, AT-SPI on the desktop, a DOM mirror on the web), and the
// engine moves a keyboard focus through it with Tab and draws the ring that shows where it is.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/Display.hpp"
#include "engine/input/HostEvents.hpp"

namespace engine {
class Engine;
}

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
    /// Brings what changes on its own (a field's text, a slider's place) up to date when a
    /// snapshot is taken.
    std::function<void(Info&)> update;
};
/// Attaches (or replaces) what `object` says of itself.
void describe(display::Object& object, Info info);
/// What `object` says of itself; null when it was never described.
Info* infoOf(display::Object& object);
/// Names `object`, keeping the rest of what it says (a button made by a press helper).
void label(display::Object& object, std::string name);
/// Leaves `object` and what it holds out of the tree (a decorative picture).
void hide(display::Object& object);

/// One node as a host sees it: shown on screen now, in reading order.
struct Node {
    std::uint64_t id = 0;  ///< stable while its object lives; never reused in a run
    Role role = Role::text;
    std::string name, value, description;  ///< description: an alert's message
    std::optional<bool> checked;
    bool selected = false, disabled = false, focused = false;
    std::optional<double> minimum, maximum, current;
    std::vector<Action> actions;
    display::Bounds bounds;  ///< content units (hosts map them to the window)
    int headingLevel = 0;
};
struct Tree {
    std::vector<Node> nodes;  ///< reading order: top to bottom, then left to right; only
                              ///< what is shown and not under an open modal
    std::string screenKey;    ///< the current screen (the window's/page's title part)
};
/// The tree as it stands now; event thread. Texts on screen that are not part of a control
/// appear as `text` (headings as `heading`), so a screen reader can read the page.
Tree snapshot(Engine& engine);
/// Grows whenever the tree may have changed (the display list or the natives changed); a
/// host compares it after each frame and takes a new snapshot only then.
std::uint64_t revision(Engine& engine);
/// Runs an action on the node `id` of the last snapshot; false when it is gone or cannot.
bool perform(Engine& engine, std::uint64_t id, Action action, std::string_view value = {});
/// Keyboard focus moved by Tab/Shift+Tab/`focus`: the focused node's id, 0 when none.
std::uint64_t focused(Engine& engine);

/// A node takes the keyboard focus: it has an action (a button, a field, a slider).
bool isFocusable(const Node& node);
/// The word a role is printed with ("button", "textField").
std::string_view roleName(Role role);

/// The keys the engine answers before the screens see them: Tab and Shift+Tab move the focus in
/// reading order, Enter and Space press, Escape is Back (it closes an alert first), arrows move
/// a slider. Keys a focused text input edits with are left to it. False when it did nothing
/// with the key. Event thread.
bool handleKey(Engine& engine, input::Key key, bool shift = false);

/// The driver's `tree`: one line per node,
/// `ROLE "NAME" value=".." x=.. y=.. w=.. h=.. [focused] [checked|unchecked]`.
std::string treeText(const Tree& tree);

}  // namespace engine::semantics
