#include "engine/display/LineBreak.hpp"

#include "engine/core/Utf8.hpp"

namespace engine::display {

namespace {
// `count` code points on from `pos`, stopping at `to`.
size_t advance(std::string_view text, size_t pos, size_t to, size_t count) {
    while (count-- > 0 && pos < to) pos = core::utf8::nextBoundary(text, pos);
    return pos < to ? pos : to;
}
}  // namespace

size_t fitPrefix(std::string_view text, size_t from, size_t to, float width,
                 const std::function<float(std::string_view)>& measure, size_t hint) {
    auto fits = [&](size_t b) { return measure(text.substr(from, b - from)) <= width; };
    size_t good = from, bad = to + 1;
    if (hint > 0) {
        // Lines of a long run hold about as many letters as the line before: trying that many
        // first usually settles the cut in two measurements.
        size_t probe = advance(text, from, to, hint);
        if (fits(probe)) {
            good = probe;
        } else {
            bad = probe;
            for (size_t back = 1; back < hint; back *= 2) {
                size_t lower = advance(text, from, to, hint - back);
                if (fits(lower)) {
                    good = lower;
                    break;
                }
                bad = lower;
            }
        }
    }
    // Doubling the run until it no longer fits bounds the search by what fits on the line; the
    // halving between the last fit and the first miss then finds the exact cut.
    for (size_t step = 1; bad > to && good < to; step *= 2) {
        size_t probe = advance(text, good, to, step);
        if (!fits(probe)) {
            bad = probe;
            break;
        }
        good = probe;
    }
    if (bad > to) return good;
    // Code points strictly between `good` and `bad`: halve over them.
    while (true) {
        size_t count = 0;
        for (size_t p = core::utf8::nextBoundary(text, good); p < bad;
             p = core::utf8::nextBoundary(text, p))
            ++count;
        if (count == 0) return good;
        size_t mid = advance(text, good, bad, (count + 1) / 2);
        if (fits(mid))
            good = mid;
        else
            bad = mid;
    }
}

}  // namespace engine::display
