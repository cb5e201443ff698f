#include "app/pdf/textLines.hpp"

#include "app/pdf/utf8.hpp"

namespace app::textLines {

namespace {

constexpr char32_t hyphen = U'-', ellipsis = U'\u2026';

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u00A0' || c == U'\u3000';
}

bool isLineEnd(char32_t c) {
    return c == U'\n' || c == U'\r' || c == U'\u2028' || c == U'\u2029';
}

double widthOf(const Line& line, const Advance& advance) {
    double w = 0;
    for (const Glyph& g : line) w += advance(g.c, g.bold);
    return w;
}

// The hard lines of the paragraph (between line ends), as glyphs; other control characters are
// left out, a tab counts as a space.
std::vector<Line> hardLines(const Paragraph& text) {
    std::vector<Line> out(1);
    char32_t previous = 0;
    for (const auto& run : text) {
        for (size_t at = 0, n; at < run.text.size(); at += n) {
            char32_t c = utf8::decode(run.text, at, n);
            if (isLineEnd(c)) {
                if (!(c == U'\n' && previous == U'\r')) out.emplace_back();
            } else if (c == U'\t') {
                out.back().push_back({U' ', run.bold});
            } else if (c >= 0x20 && !(c >= 0x7F && c < 0xA0)) {
                out.back().push_back({c, run.bold});
            }
            previous = c;
        }
    }
    return out;
}

// Where a line starts: its hard line and the glyph it begins with there.
struct Origin {
    size_t hard = 0, begin = 0;
};

// Breaks one hard line to `width`, appending the lines to `out` and where each begins to
// `origins`.
void wrap(const Line& hard, size_t hardIndex, double width, const Advance& advance,
          std::vector<Line>& out, std::vector<Origin>& origins) {
    Line line;
    double lineW = 0;
    size_t i = 0, begin = 0;
    auto push = [&](Line l, size_t next) {
        out.push_back(std::move(l));
        origins.push_back({hardIndex, begin});
        begin = next;
    };
    if (hard.empty()) push({}, 0);
    while (i < hard.size()) {
        // The next word and the spaces after it.
        size_t wordEnd = i;
        while (wordEnd < hard.size() && !isSpace(hard[wordEnd].c)) ++wordEnd;
        size_t spaceEnd = wordEnd;
        while (spaceEnd < hard.size() && isSpace(hard[spaceEnd].c)) ++spaceEnd;
        double wordW = 0;
        for (size_t k = i; k < wordEnd; ++k) wordW += advance(hard[k].c, hard[k].bold);

        if (lineW + wordW <= width || (line.empty() && wordW <= width)) {
            line.insert(line.end(), hard.begin() + i, hard.begin() + spaceEnd);
            for (size_t k = wordEnd; k < spaceEnd; ++k) wordW += advance(hard[k].c, hard[k].bold);
            lineW += wordW;
            i = spaceEnd;
            continue;
        }
        if (!line.empty()) {
            push(std::move(line), i);
            line.clear();
            lineW = 0;
            continue;
        }
        // A word wider than a whole line: as many characters as fit with a hyphen after them
        // (one at least, so the paragraph always moves on).
        double hyphenW = advance(hyphen, hard[i].bold);
        size_t k = i;
        double w = 0;
        while (k < wordEnd && (k == i || w + advance(hard[k].c, hard[k].bold) + hyphenW <= width))
            w += advance(hard[k].c, hard[k].bold), ++k;
        Line piece(hard.begin() + i, hard.begin() + k);
        if (k < wordEnd) piece.push_back({hyphen, hard[k - 1].bold});
        push(std::move(piece), k);
        i = k;
    }
    if (!line.empty()) push(std::move(line), i);
}

}  // namespace

std::vector<Line> lines(const Paragraph& text, double width, const Advance& advance, int maxLines) {
    std::vector<Line> out;
    std::vector<Origin> origins;
    const auto hard = hardLines(text);
    for (size_t h = 0; h < hard.size(); ++h) wrap(hard[h], h, width, advance, out, origins);
    // The spaces at a line's end are where it was broken, not drawn.
    for (Line& line : out)
        while (!line.empty() && isSpace(line.back().c)) line.pop_back();
    const auto keep = static_cast<size_t>(maxLines);
    if (maxLines > 0 && out.size() > keep) {
        // Lines past the room are left out. When the last line kept is cut off inside its hard
        // line, it holds the rest of that line, as much as fits before an ellipsis; a cut
        // between hard lines shows none.
        const Origin last = origins[keep - 1];
        const bool cutInside = origins[keep].hard == last.hard;
        out.resize(keep);
        if (cutInside) {
            const Line& from = hard[last.hard];
            Line rest(from.begin() + static_cast<std::ptrdiff_t>(last.begin), from.end());
            bool bold = rest.empty() ? false : rest.back().bold;
            double room = width - advance(ellipsis, bold);
            while (!rest.empty() && widthOf(rest, advance) > room) rest.pop_back();
            while (!rest.empty() && isSpace(rest.back().c)) rest.pop_back();
            rest.push_back({ellipsis, bold});
            out.back() = std::move(rest);
        }
    }
    return out;
}

}  // namespace app::textLines
