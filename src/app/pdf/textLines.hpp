#pragma once
// Breaks a paragraph of the report into lines for a back end that places text itself: at the
// spaces between words, and inside a word that is wider than a line on its own (ending that
// line in a hyphen). "\n", "\r\n", "\r", U+2028 and U+2029 start a new line; the spaces where a
// line is broken are not drawn. Lines past the room are left out, and when the cut falls
// inside a line of the text, the last line shown ends in "…".
#include <functional>
#include <string>
#include <vector>

namespace app::textLines {

/// A piece of a paragraph in one weight; "\n" in the text starts a new line.
struct Run {
    std::string text;  ///< valid UTF-8
    bool bold = false;
};
using Paragraph = std::vector<Run>;

/// One character to draw, in its weight.
struct Glyph {
    char32_t c = 0;
    bool bold = false;
};
using Line = std::vector<Glyph>;

/// The advance of a character in points at the size being laid out.
using Advance = std::function<double(char32_t c, bool bold)>;

/// The lines of `text` in a box `width` wide. With `maxLines` above 0 at most that many lines
/// are kept; the last one ends in "…" when the rest of its line of text was left out.
std::vector<Line> lines(const Paragraph& text, double width, const Advance& advance,
                        int maxLines = 0);

}  // namespace app::textLines
