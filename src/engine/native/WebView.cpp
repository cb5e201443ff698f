/*
 * Fetches a web address, parses the answer into blocks of styled runs and lays them out as
 * separate text objects in a scroll view. A request emits started, then the client's callback
 * hands the answer to loaded, which stores the parsed page, shows it and emits the end of the
 * load. Tapping a link goes through followLink, which either starts the next request in this view
 * or passes the address to the system. The parsed page is kept, so a change of size lays it out
 * again without the network. Cancelling, removal and weak pointers keep late answers and taps away
 * from a view that is gone.
 */
#include "engine/native/WebView.hpp"

#include <algorithm>
#include <cctype>

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/display/Fonts.hpp"

namespace engine::native {
namespace {

// Space in content units to the left, right and top of the page's blocks, and the scroll view's
// padding below them.
constexpr float margin = 12;
const display::Color bodyColour{0.13f, 0.13f, 0.13f, 1};
const display::Color linkColour{0.05f, 0.33f, 0.80f, 1};

// Text size of a block. A heading's level is clamped to 1 to 6 before it indexes the table, so
// level 0 gives 22 and level 9 gives 12 instead of reading outside it.
float sizeFor(const HtmlBlock& b) {
    switch (b.kind) {
        case HtmlBlock::Kind::heading: {
            static const float sizes[] = {22, 18, 16, 14, 13, 12};
            return sizes[std::clamp(b.level, 1, 6) - 1];
        }
        case HtmlBlock::Kind::preformatted:
            return 11;
        default:
            return 13;
    }
}

// A search that may start no later than position 0 matches at the front or not at all, so this
// tests a prefix without scanning the rest.
bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// "https://host:port" of a web address: the part a browser compares to decide whether a page
// may read another.
std::string originOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    // The search starts past the three characters of "://", so those slashes do not end the
    // origin. With no path, query or fragment, `end` is npos and the whole address is kept.
    const size_t end = url.find_first_of("/?#", scheme + 3);
    std::string origin = url.substr(0, end);
    for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return origin;
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

WebView::WebView(float x, float y, float w, float h) : NativeObject(NativeKind::web, x, y, w, h) {}

// The request may run on the view's own client, so it is cancelled before that client is
// destroyed.
WebView::~WebView() {
    request_.cancel();
    http_.reset();
}

// Must run before the view is used: scrollView() and show() dereference `scroll_` unchecked. The
// zero anchors make child coordinates count from the top left corner.
void WebView::build() {
    view_->anchorX = view_->anchorY = 0;
    background_ = display::newRect(view_.get(), 0, 0, width(), height());
    background_->anchorX = background_->anchorY = 0;
    background_->fill = {1, 1, 1, 1};
    scroll_ = widget::newScrollView(
        view_.get(),
        {.left = 0, .top = 0, .width = width(), .height = height(), .bottomPadding = margin});
}

void WebView::onRemove() {
    request_.cancel();
    http_.reset();
    listener_ = nullptr;
}

void WebView::layout() {
    // Until build() has made the background there is nothing to resize.
    if (!background_) return;
    background_->setSize(width(), height());
    // A new size lays the page out again in a scroll view of that size.
    scroll_->removeSelf();
    scroll_ = widget::newScrollView(
        view_.get(),
        {.left = 0, .top = 0, .width = width(), .height = height(), .bottomPadding = margin});
    // Wraps the kept page to the new width; this also puts the scroll position back to the top.
    show(page_);
}

void WebView::emit(WebPhase phase, const std::string& url, int code, const std::string& message) {
    if (!listener_ || isRemoved()) return;
    // The listener may drop the last outside reference to the view, or have it removed, which
    // clears `listener_`. Holding the view and calling a copy of the function keeps both alive
    // until the call returns.
    auto keep = shared_from_this();
    auto fn = listener_;
    fn({phase, this, url, code, message});
}

void WebView::stop() {
    request_.cancel();
}

void WebView::request(const std::string& url) {
    if (isRemoved()) return;
    auto n = natives();
    request_.cancel();
    url_ = url;
    // The address stands in as title until a page has loaded; later requests keep the previous
    // page's title until the new one arrives.
    if (title_.empty()) title_ = url;
    emit(WebPhase::started, url);
    if (!isWebAddress(url) || !n) {
        core::log("webview: cannot load " + url);
        // A refused address still reports started and then loaded, so a listener that waits for
        // the end of a load is not left hanging.
        emit(WebPhase::loaded, url, webErrorBadAddress,
             "The address " + url + " cannot be shown here");
        return;
    }
    // The engine's client when it has one (one network thread, and the driver hears the
    // request); else a client of the view's own.
    net::Http* http = n->engine().http.get();
    if (!http) {
        if (!http_) http_ = std::make_unique<net::Http>(n->engine().queue);
        http = http_.get();
    }
    // The callback can outlive the view, so it holds a weak pointer and does nothing once the view
    // is gone or removed.
    std::weak_ptr<NativeObject> weak = weak_from_this();
    // A page of text and links is far smaller than this; a larger answer is a fault.
    constexpr std::size_t pageBytes = 4u << 20;
    request_ = http->get(url, pageBytes, [weak, url](const net::Response& r) {
        auto self = weak.lock();
        if (!self || self->isRemoved()) return;
        static_cast<WebView*>(self.get())->loaded(url, r);
    });
}

void WebView::loaded(const std::string& url, const net::Response& r) {
    if (r.isError) {
        std::string message =
            r.errorMessage.empty() ? "The page could not be loaded" : r.errorMessage;
        // The failed load leaves `page_` and the texts alone, so the previous page stays on
        // screen.
        emit(WebPhase::loaded, url, webErrorNoAnswer, message);
        return;
    }
    page_ = parseHtml(r.body, url);
    // Title and page are set before the event, so a listener that reads title() or pageTexts()
    // gets the new page.
    title_ = page_.title.empty() ? url : page_.title;
    show(page_);
    emit(WebPhase::loaded, url);
}

void WebView::followLink(const std::string& href) {
    auto n = natives();
    // A browser lets a page read only pages of its own site, so there a link to another site
    // opens in the browser itself rather than failing in the view.
    const bool readable = isWebAddress(href) && (!n || !n->engine().system.runsInBrowser() ||
                                                 originOf(href) == originOf(url_));
    if (readable) {
        request(href);
    } else if (n) {
        // mailto:, tel: and the like belong to the system.
        n->engine().system.openUrl(href);
    }
}

// Replaces the scroll view's content, placing blocks downwards with `y` as the top of the next
// one. It fills `texts_` as it goes, in reading order.
void WebView::show(const HtmlPage& page) {
    for (auto& t : texts_) t.text->removeSelf();
    texts_.clear();
    scroll_->content().clear();
    scroll_->scrollToPosition(0, 0);
    // A view 320 wide leaves 320 - 24 = 296 for text; the lower bound keeps a very narrow view
    // from getting a zero or negative width.
    float avail = std::max(20.0f, width() - 2 * margin);
    float y = margin;
    std::weak_ptr<NativeObject> weak = weak_from_this();
    for (const HtmlBlock& b : page.blocks) {
        float size = sizeFor(b);
        auto metrics = display::fontMetrics(romanFont, size);
        float lh = metrics.lineHeight;
        // A heading gets extra space above, 8.8 for size 22, unless it opens the page.
        if (b.kind == HtmlBlock::Kind::heading && y > margin) y += size * 0.4f;
        if (b.kind == HtmlBlock::Kind::rule) {
            auto r = display::newRect(nullptr, margin, y + 4, avail, 1);
            r->anchorX = r->anchorY = 0;
            r->fill = {0.8f, 0.8f, 0.8f, 1};
            scroll_->insert(r);
            y += 10;
            continue;
        }
        float left = margin;
        if (b.kind == HtmlBlock::Kind::listItem) {
            // At depth 1 the text starts at 12 + 16 = 28, and the bullet, anchored by its right
            // edge, ends at 24.
            left += 16.0f * static_cast<float>(b.depth);
            auto bullet = display::newText(nullptr, b.bullet, left - 4, y, romanFont, size, 0,
                                           display::Align::right);
            bullet->anchorX = 1;
            bullet->anchorY = 0;
            bullet->fill = bodyColour;
            scroll_->insert(bullet);
        }
        // Indenting moves the left edge only: with 296 available and left at 28, this is 12 + 296
        // - 28 = 280. The name hides the width() method for the rest of the block.
        float width = std::max(10.0f, margin + avail - left);
        // `x` and `lineTop` outlive a run, so the next run goes on along the same line in its own
        // font.
        float lineTop = y, x = 0;
        bool lineHasText = false;
        // Lays a run's words on lines; each stretch of one run on one line is one text.
        for (const HtmlRun& run : b.runs) {
            const char* font = run.bold ? boldFont : romanFont;
            std::string segment;
            float segX = x;
            // Draws the pending segment at `segX` and moves `x` past it. Trailing spaces are not
            // drawn.
            auto flush = [&] {
                std::string t = rtrim(segment);
                // Spaces that open a stretch move it along rather than being drawn.
                size_t lead = 0;
                while (lead < t.size() && t[lead] == ' ') ++lead;
                float textX = segX + display::measureText(font, size, t.substr(0, lead));
                t.erase(0, lead);
                if (!t.empty()) {
                    auto text = display::newText(nullptr, t, left + textX, lineTop, font, size);
                    text->anchorX = text->anchorY = 0;
                    text->fill = run.href.empty() ? bodyColour : linkColour;
                    scroll_->insert(text);
                    if (!run.href.empty()) {
                        auto line = display::newLine(
                            nullptr, left + textX, lineTop + metrics.ascent + 1.5f,
                            left + textX + text->width(), lineTop + metrics.ascent + 1.5f);
                        line->stroke = linkColour;
                        line->strokeWidth = 0.75f;
                        scroll_->insert(line);
                        // The listener gets its own copy, since the run belongs to a page that the
                        // next load replaces.
                        std::string href = run.href;
                        input::addTapListener(*text, [weak, href](const input::TapEvent&) {
                            auto self = weak.lock();
                            if (self && !self->isRemoved())
                                static_cast<WebView*>(self.get())->followLink(href);
                            return true;
                        });
                    }
                    texts_.push_back({text, run.href});
                    lineHasText = true;
                }
                // Measures the untrimmed segment, so a space at the end of one run still separates
                // it from the next.
                x = segX + display::measureText(font, size, segment);
                segment.clear();
                segX = x;
            };
            auto newLine = [&] {
                flush();
                lineTop += lh;
                x = segX = 0;
                lineHasText = false;
            };
            const std::string& s = run.text;
            size_t i = 0;
            while (i < s.size()) {
                if (s[i] == '\n') {
                    newLine();
                    ++i;
                    continue;
                }
                // A token is a word with the spaces before it, or the rest of the line in
                // preformatted text. It holds at least one character, so the loop moves on.
                size_t j = i;
                if (b.kind == HtmlBlock::Kind::preformatted) {
                    j = s.find('\n', i);
                    if (j == std::string::npos) j = s.size();
                } else {
                    while (j < s.size() && s[j] == ' ') ++j;
                    while (j < s.size() && s[j] != ' ' && s[j] != '\n') ++j;
                }
                std::string token = s.substr(i, j - i);
                std::string candidate = segment + token;
                float end = segX + display::measureText(font, size, rtrim(candidate));
                // Breaks only when the line already holds something; a single word wider than the
                // line stays whole and overhangs instead of causing endless empty lines.
                if (end > width && (lineHasText || !rtrim(segment).empty())) {
                    newLine();
                    size_t k = 0;
                    while (k < token.size() && token[k] == ' ') ++k;
                    // The spaces before a word that moves down are dropped, so the new line starts
                    // flush left.
                    segment = token.substr(k);
                } else {
                    segment = candidate;
                }
                i = j;
            }
            flush();
        }
        // Moves past the last line, plus a gap of 0.6 of the size: 7.8 for body text of 13.
        y = lineTop + lh + size * 0.6f;
    }
    display::markDirty();
}

// Gives one entry per drawn stretch, so a link wrapped over two lines appears twice with the same
// address. Bullets are not in `texts_` and so not listed.
std::vector<PageText> WebView::pageTexts() const {
    std::vector<PageText> out;
    for (auto& t : texts_)
        if (!t.text->isRemoved()) out.push_back({t.text->text(), t.link, t.text->contentBounds()});
    return out;
}

// Views are made here because emit() and show() take shared and weak pointers to the view, which
// need a shared_ptr owner, and because build() must follow construction.
std::shared_ptr<WebView> newWebView(float x, float y, float w, float h) {
    auto v = std::make_shared<WebView>(x, y, w, h);
    v->build();
    v->attach();
    return v;
}

}  // namespace engine::native
