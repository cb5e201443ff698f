#pragma once
// What a script or a test looks at on screen, whichever host runs the app: the shown objects,
// found by text, id or image; the display tree and the native inputs as the driver prints them;
// and the native inputs filled or typed into as a person would.
#include <string>
#include <vector>

#include "engine/Engine.hpp"

namespace engine::host {

/// One shown object as the driver and tests see it.
struct Found {
    display::Object* object = nullptr;
    display::Bounds bounds;
    float centerX() const { return (bounds.xMin + bounds.xMax) / 2; }
    float centerY() const { return (bounds.yMin + bounds.yMax) / 2; }
};

/// Shown objects in draw order (back to front): the screens, then what draws above them.
std::vector<Found> shownObjects(Engine& engine);
std::vector<Found> findText(Engine& engine, const std::string& text);
std::vector<Found> findId(Engine& engine, const std::string& id);
std::vector<Found> findImage(Engine& engine, const std::string& path);
/// The visible display tree in the driver's `dump` format, with `extra` lines after it.
std::string dumpTree(Engine& engine, const std::vector<std::string>& extra);
/// The shown native inputs and web views as `dump` lists them.
std::vector<std::string> nativeLines(Engine& engine);
/// Sets the text of the top-most editable input with that placeholder; false when none.
bool fillInput(Engine& engine, const std::string& placeholder, const std::string& text);
/// Sets the text of the input that has the keyboard focus; false when none.
bool typeInput(Engine& engine, const std::string& text);

/// Texts as the driver writes them: line breaks as \n, and with `quoted` double quotes as \".
std::string escapeText(const std::string& text, bool quoted);
/// A number as the driver writes it: at most two decimals, no trailing zeros.
std::string formatNumber(double v);

}  // namespace engine::host
