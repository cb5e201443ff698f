#pragma once
// Breaking a word that is wider than its line: finds how much of it fits with a number of
// measurements that grows with the log of what fits, never with the length of the word, so a
// pasted run of 100,000 letters without a space lays out as quickly as ordinary words.
#include <cstddef>
#include <functional>
#include <string_view>

namespace engine::display {

/// The largest code-point boundary `b` in [`from`, `to`] of `text` whose run `from`..`b` is no
/// wider than `width` by `measure` (which is given that run); `from` when not even one code point
/// fits. Wider runs are assumed never to be narrower than shorter ones. `hint`, when not 0, is
/// how many code points are likely to fit (the line before's), tried first.
size_t fitPrefix(std::string_view text, size_t from, size_t to, float width,
                 const std::function<float(std::string_view)>& measure, size_t hint = 0);

}  // namespace engine::display
