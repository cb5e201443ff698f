#pragma once
// A web page reduced to what the web view shows: its title and blocks of styled text runs
// (headings, paragraphs, list items), with the links they carry. Read with libxml2's HTML parser.
#include <string>
#include <vector>

namespace engine::native {

struct HtmlRun {
    std::string text;  ///< white space already collapsed
    bool bold = false;
    std::string href;  ///< an absolute address, or empty
};

struct HtmlBlock {
    enum class Kind { heading, paragraph, listItem, preformatted, rule };
    Kind kind = Kind::paragraph;
    int level = 0;       ///< headings 1..6
    int depth = 0;       ///< list nesting
    std::string bullet;  ///< "•" or "3." for list items
    std::vector<HtmlRun> runs;
};

struct HtmlPage {
    std::string title;
    std::vector<HtmlBlock> blocks;
};

/// Parses `html` fetched from `url` (the base for relative links; a <base> element wins).
HtmlPage parseHtml(const std::string& html, const std::string& url);
/// Resolves `href` against `base`; empty when it cannot be resolved.
std::string resolveUrl(const std::string& base, const std::string& href);

}  // namespace engine::native
