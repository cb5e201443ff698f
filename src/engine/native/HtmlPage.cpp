#include "engine/native/HtmlPage.hpp"

#include <libxml/HTMLparser.h>
#include <libxml/uri.h>

#include <cstring>
#include <memory>

namespace engine::native {
namespace {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct XmlFree {
    void operator()(xmlChar* s) const { xmlFree(s); }
};
using XmlString = std::unique_ptr<xmlChar, XmlFree>;

std::string name(const xmlNode* n) {
    return n->name ? reinterpret_cast<const char*>(n->name) : "";
}

std::string attribute(const xmlNode* n, const char* attr) {
    XmlString v(xmlGetProp(n, reinterpret_cast<const xmlChar*>(attr)));
    return v ? reinterpret_cast<const char*>(v.get()) : "";
}

bool isOneOf(const std::string& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
}

// Walks the tree and gathers blocks: block elements end the current block, inline elements add
// runs to it; scripts, styles and forms' hidden parts are skipped.
class Reader {
  public:
    Reader(HtmlPage& page, std::string base) : page_(page), base_(std::move(base)) {}

    void walk(const xmlNode* n) {
        for (; n; n = n->next) visit(n);
    }

  private:
    struct Style {
        bool bold = false;
        std::string href;
        bool pre = false;
    };

    void visit(const xmlNode* n) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            text(n->content ? reinterpret_cast<const char*>(n->content) : "");
            return;
        }
        if (n->type != XML_ELEMENT_NODE) return;
        std::string tag = name(n);
        if (isOneOf(tag,
                    {"script", "style", "noscript", "template", "svg", "iframe", "select", "option",
                     "button", "input", "textarea", "canvas", "object", "embed", "map"}))
            return;
        if (tag == "head") {
            for (const xmlNode* c = n->children; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE) continue;
                if (name(c) == "title") {
                    XmlString t(xmlNodeGetContent(c));
                    if (t) page_.title = collapse(reinterpret_cast<const char*>(t.get()));
                } else if (name(c) == "base") {
                    std::string href = attribute(c, "href");
                    if (!href.empty()) base_ = resolveUrl(base_, href);
                }
            }
            return;
        }
        if (tag == "title" || tag == "base") return;  // outside <head> in broken pages
        if (tag == "br") {
            lineBreak();
            return;
        }
        if (tag == "hr") {
            endBlock();
            page_.blocks.push_back({HtmlBlock::Kind::rule});
            return;
        }
        if (tag == "img") {
            std::string alt = attribute(n, "alt");
            if (!alt.empty()) text(" " + alt + " ");
            return;
        }
        Style saved = style_;
        int savedDepth = depth_;
        bool block = isOneOf(
            tag, {"p",      "div",        "section", "article",  "header", "footer", "nav", "main",
                  "aside",  "blockquote", "table",   "tr",       "form",   "dl",     "dt",  "dd",
                  "figure", "figcaption", "address", "fieldset", "center", "body"});
        if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') {
            endBlock();
            open_ = true;
            current_ = {HtmlBlock::Kind::heading, tag[1] - '0'};
            style_.bold = true;
            walk(n->children);
            endBlock();
        } else if (tag == "ul" || tag == "ol") {
            endBlock();
            ++depth_;
            int number = 0;
            for (const xmlNode* c = n->children; c; c = c->next) {
                if (c->type == XML_ELEMENT_NODE && name(c) == "li") {
                    ++number;
                    item(c, tag == "ol" ? std::to_string(number) + "." : "•");
                } else {
                    visit(c);
                }
            }
            endBlock();
        } else if (tag == "li") {
            item(n, "•");
        } else if (tag == "pre") {
            endBlock();
            open_ = true;
            current_ = {HtmlBlock::Kind::preformatted};
            style_.pre = true;
            walk(n->children);
            endBlock();
        } else if (block) {
            endBlock();
            walk(n->children);
            endBlock();
        } else {
            if (isOneOf(tag, {"b", "strong", "th"})) style_.bold = true;
            if (tag == "a") {
                std::string href = attribute(n, "href");
                style_.href = href.empty() || href[0] == '#' ? "" : resolveUrl(base_, href);
            }
            if (isOneOf(tag, {"td", "th"})) text(" ");
            walk(n->children);
        }
        style_ = saved;
        depth_ = savedDepth;
    }

    void item(const xmlNode* li, const std::string& bullet) {
        endBlock();
        open_ = true;
        current_ = {HtmlBlock::Kind::listItem, 0, std::max(1, depth_), bullet};
        walk(li->children);
        endBlock();
    }

    static std::string collapse(const std::string& s) {
        std::string out;
        bool space = false;
        for (char c : s) {
            if (isSpace(c)) {
                space = true;
                continue;
            }
            if (space && !out.empty()) out += ' ';
            space = false;
            out += c;
        }
        return out;
    }

    void text(const std::string& raw) {
        std::string t;
        if (style_.pre) {
            t = raw;
        } else {
            // Collapse white space, keeping one space at either end when there was some, so
            // that words of neighbouring elements stay apart.
            bool lead = !raw.empty() && isSpace(raw.front());
            bool trail = !raw.empty() && isSpace(raw.back());
            std::string core = collapse(raw);
            if (core.empty()) {
                if (lead && open_ && !current_.runs.empty()) pendingSpace_ = true;
                return;
            }
            if (lead && open_ && !current_.runs.empty()) pendingSpace_ = true;
            t = core;
            if (pendingSpace_) {
                t = " " + t;
                pendingSpace_ = false;
            }
            if (trail) pendingSpace_ = true;
        }
        if (!open_) {
            open_ = true;
            current_ = {HtmlBlock::Kind::paragraph};
            if (!style_.pre && !t.empty() && t[0] == ' ') t.erase(0, 1);
        }
        auto& runs = current_.runs;
        if (!runs.empty() && runs.back().bold == style_.bold && runs.back().href == style_.href)
            runs.back().text += t;
        else
            runs.push_back({t, style_.bold, style_.href});
    }

    void lineBreak() {
        pendingSpace_ = false;
        if (!open_) {
            open_ = true;
            current_ = {HtmlBlock::Kind::paragraph};
        }
        current_.runs.push_back({"\n", style_.bold, style_.href});
    }

    void endBlock() {
        pendingSpace_ = false;
        if (!open_) return;
        open_ = false;
        // Trim line breaks and spaces at the ends; an empty block shows nothing.
        auto& runs = current_.runs;
        while (!runs.empty() && (runs.back().text == "\n" || runs.back().text.empty()))
            runs.pop_back();
        if (!runs.empty() && current_.kind != HtmlBlock::Kind::preformatted) {
            while (!runs.back().text.empty() && runs.back().text.back() == ' ')
                runs.back().text.pop_back();
        }
        bool any = false;
        for (auto& r : runs)
            if (!collapse(r.text).empty()) any = true;
        if (any) page_.blocks.push_back(std::move(current_));
        current_ = {};
    }

  public:
    void finish() { endBlock(); }

  private:
    HtmlPage& page_;
    std::string base_;
    Style style_;
    int depth_ = 0;
    bool open_ = false, pendingSpace_ = false;
    HtmlBlock current_;
};

}  // namespace

std::string resolveUrl(const std::string& base, const std::string& href) {
    XmlString out(xmlBuildURI(reinterpret_cast<const xmlChar*>(href.c_str()),
                              reinterpret_cast<const xmlChar*>(base.c_str())));
    return out ? reinterpret_cast<const char*>(out.get()) : "";
}

HtmlPage parseHtml(const std::string& html, const std::string& url) {
    HtmlPage page;
    int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    std::unique_ptr<xmlDoc, DocFree> doc(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), url.c_str(), nullptr, options));
    if (!doc) return page;
    Reader reader(page, url);
    reader.walk(xmlDocGetRootElement(doc.get()));
    reader.finish();
    return page;
}

}  // namespace engine::native
