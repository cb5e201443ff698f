#include "engine/display/TextFit.hpp"

#include <vector>

#include "engine/core/Utf8.hpp"

namespace engine::display {

std::string shortenToWidth(const std::string& text, float maxWidth,
                           const std::function<float(const std::string&)>& measure) {
    if (measure(text) <= maxWidth) return text;

    // The byte offsets where a code point begins, and the end: the places the text may be cut.
    std::vector<size_t> cuts;
    for (size_t i = 0; i < text.size(); ++i)
        if (!core::utf8::isContinuation(text[i])) cuts.push_back(i);
    cuts.push_back(text.size());

    // A beginning is never narrower than a shorter one, so halving finds the longest that fits
    // without measuring a long text once per character.
    size_t lo = 0, hi = cuts.size() - 1;  // cuts[lo] bytes fit (or none); cuts[hi] do not
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (measure(text.substr(0, cuts[mid])) <= maxWidth)
            lo = mid;
        else
            hi = mid;
    }
    std::string kept = text.substr(0, cuts[lo]);
    // "Take my medication and..." rather than "Take my medication and ...".
    while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t')) kept.pop_back();
    return kept + "...";
}

}  // namespace engine::display
