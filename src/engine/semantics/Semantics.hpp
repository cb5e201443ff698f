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
#include "engine/semantics/Describe.hpp"

namespace engine {
class Engine;
}

namespace engine::semantics {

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
/// The word an action is known by to the hosts' readers ("press", "setValue"). In the header,
/// so the desktop's bridge module, which links no engine, names them the same way.
constexpr const char* actionName(Action action) {
    switch (action) {
        case Action::press:
            return "press";
        case Action::increase:
            return "increase";
        case Action::decrease:
            return "decrease";
        case Action::focus:
            return "focus";
        case Action::setValue:
            return "setValue";
    }
    return "";
}

/// Makes the engine answer keys through the tree (its `keyboard`); each host calls it once.
void attach(Engine& engine);
/// The keys the engine answers before the screens see them: Tab and Shift+Tab move the focus in
/// reading order, Enter and Space press, Escape is Back (it closes an alert first), arrows move
/// a slider. Keys a focused text input edits with are left to it. False when it did nothing
/// with the key. Event thread.
bool handleKey(Engine& engine, input::Key key, bool shift = false);

/// The driver's `tree`: one line per node,
/// `ROLE "NAME" value=".." x=.. y=.. w=.. h=.. [focused] [checked|unchecked]`.
std::string treeText(const Tree& tree);

}  // namespace engine::semantics
