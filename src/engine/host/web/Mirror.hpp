#pragma once
// The page's mirror of the semantics tree: hidden elements laid over the canvas, one for each
// node, that the phone's screen reader reads and presses. What the page is handed is built here
// without a browser, so the tests here hold it; the elements are made by the page's script.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/semantics/Semantics.hpp"

namespace engine::host::web {

/// A rectangle in content units to CSS pixels of the page: x, y, width, height.
using ToPage = std::function<std::array<float, 4>(const display::Bounds&)>;

/// The tree as the page's script takes it: one JSON object with the screen's key, the focused
/// node's id (0 for none) and the nodes in reading order, each with its id, role (as the
/// driver's `tree` names it), name, value, description, states, range, actions and place.
std::string mirrorJson(const semantics::Tree& tree, std::uint64_t focused, const ToPage& toPage);

}  // namespace engine::host::web
