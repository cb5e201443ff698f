// Stepping through UTF-8: every step lands on the start of a code point, whatever the width of
// the characters around it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Utf8.hpp"

using namespace engine::core::utf8;

TEST(Utf8, StepsLandOnCodePointStartsForEveryWidth) {
    // One, two, three and four bytes: a, é, €, 😀.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(codePointCount(text), 4u);

    std::vector<size_t> forward;
    for (size_t p = 0; p < text.size(); p = nextBoundary(text, p)) forward.push_back(p);
    EXPECT_EQ(forward, (std::vector<size_t>{0, 1, 3, 6}));
    EXPECT_EQ(nextBoundary(text, text.size()), text.size());

    std::vector<size_t> back;
    for (size_t p = text.size(); p > 0;) back.push_back(p = previousBoundary(text, p));
    EXPECT_EQ(back, (std::vector<size_t>{6, 3, 1, 0}));

    // A place inside a character moves back to its start.
    struct Case {
        size_t pos, expected;
    };
    for (auto c : {Case{2, 1}, Case{4, 3}, Case{5, 3}, Case{9, 6}, Case{10, 10}, Case{99, 10}})
        EXPECT_EQ(boundaryAtOrBefore(text, c.pos), c.expected) << c.pos;
}

// The check that stands in for GLib's where there is none (the browser build's import): every
// form a strict reader refuses is refused, every well-formed width accepted.
TEST(Utf8, ValidityFollowsTheStrictForm) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // a é € 😀
        {"\xF4\x8F\xBF\xBF", true},                       // U+10FFFF, the last code point
        {"\xC3", false},                                  // cut short
        {"\xE2\x82", false},
        {"\x80", false},              // a continuation with nothing before it
        {"\xC0\xAF", false},          // overlong "/"
        {"\xE0\x80\xAF", false},      // overlong, three bytes
        {"\xF0\x80\x80\xAF", false},  // overlong, four bytes
        {"\xED\xA0\x80", false},      // a surrogate half
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xC3\x28", false},  // a lead byte followed by no continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValid(c.text), c.valid) << testing::PrintToString(c.text);
}
