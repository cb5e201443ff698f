// "help.selfHelp": a topic's advice pages. Each page has an optional heading, a paragraph, an
// optional bold line, optional web links with their descriptions, and the self-help guide
// button. On phones the four pages lie side by side and are swiped, with a row of dots; on
// tablets they stand one under another in a scrolling view.
#include <algorithm>
#include <cmath>

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/helpContent.hpp"
#include "app/helpers/readingPage.hpp"
#include "app/helpers/swipePages.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/core/Log.hpp"
#include "engine/widget/ScrollView.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// Type and spacing of a page; tablets set the same pages in smaller type, and every type
// size follows the chosen text size.
struct PageStyle {
    float margin, heading, body, description, gap, guideButton, boldLinkDrop;
};

PageStyle pageStyle() {
    // Inline rather than through `forDevice`: the phone's style depends on the platform.
    PageStyle s = isTablet ? PageStyle{20, 15, 11, 10, 8, 28, 0.5f}
                           : PageStyle{16, 20, 15, 13, 10, 36, platform == "Android" ? 1.0f : 2.0f};
    for (float* size : {&s.heading, &s.body, &s.description}) *size = accessibility::reading(*size);
    return s;
}

// A word space of the app's type, as a share of the type size.
constexpr float wordSpace = 0.25f;

// The phone pages and their dots are fixed at four.
constexpr int phonePages = 4;

class SelfHelp : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        topic_ = params.getInt("sceneInfoIndex");
        const content::Topic& t = helpContent::topicOrEmpty(topic_);
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Advice on " + t.pageTitle,
                                                         .colors = topicColors(topic_),
                                                         .backTarget = helpMenuKey,
                                                         .backIndex = topic_});
        fg_ = frame_->def().colors.foreground;
        ink_ = frame_->def().colors.text();
        // Larger type stands the phone's pages one under another too, so each can grow.
        if (isTablet || readingPage::enlarged()) {
            buildScrollingPages(t);
        } else {
            buildPagedStrip(t);
        }
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    void buildPagedStrip(const content::Topic& t) {
        const float w = contentWidth, top = frame_->contentTop();
        const float bottom = frame_->contentBottom();
        auto area = display::newContainer(&frame_->content(), w, bottom - top);
        area->anchorX = area->anchorY = 0;
        area->y = top;
        auto strip = display::newGroup(area.get());
        strip->id = "pages";
        pager_ = std::make_unique<swipePages::SwipePager>(
            swipePages::SwipePager::Def{.screen = this,
                                        .surface = frame_->background()->shared_from_this(),
                                        .strip = strip,
                                        .pages = phonePages,
                                        .pageWidth = w,
                                        .onTurned = [this](int page) { drawDots(page); }});
        const size_t shown = std::min(t.selfHelp.size(), static_cast<size_t>(phonePages));
        for (size_t i = 0; i < shown; ++i) {
            auto page = display::newGroup(strip.get());
            page->x = w * static_cast<float>(i);
            buildPage(*page, t.selfHelp[i], static_cast<int>(i) + 1, 16);
        }
        dots_ = display::newGroup(&frame_->content());
        drawDots(1);
    }

    void buildScrollingPages(const content::Topic& t) {
        // The list fills the space between the bars, so its end scrolls into sight above the
        // bottom bar.
        const float top = frame_->contentTop();
        auto list = widget::newScrollView(&frame_->content(),
                                          {.left = 0,
                                           .top = top,
                                           .width = contentWidth,
                                           .height = frame_->contentBottom() - top,
                                           .backgroundColor = frame_->def().colors.background,
                                           .hideScrollBar = true,
                                           .bottomPadding = 24});
        list_ = list;
        float y = 14;
        for (size_t i = 0; i < t.selfHelp.size(); ++i) {
            auto page = display::newGroup(nullptr);
            list->insert(page);
            y = buildPage(*page, t.selfHelp[i], static_cast<int>(i) + 1, y) + 22;
        }
    }

    // Lays a page out from `y` down inside `page`; returns the bottom of what it placed.
    float buildPage(display::Group& page, const content::AdvicePage& p, int number, float y) {
        const PageStyle s = pageStyle();
        const float left = s.margin, width = contentWidth - 2 * s.margin;
        auto text = [&](const std::string& value, const std::string& font, float size, float x,
                        float top, float wrap) {
            auto o = display::newText(&page, value, x, top, font, size, wrap);
            o->anchorX = o->anchorY = 0;
            o->fill = ink_;
            return o;
        };
        if (!p.title.empty()) {
            auto heading = text(p.title, roman, s.heading, left, y, width);
            y = heading->y + heading->height() + s.gap;
        }
        auto paragraph = text(p.text, thin, s.body, left, y, width);
        float paragraphBottom = paragraph->y + paragraph->height();
        y = paragraphBottom;

        if (!p.textbold.empty()) {
            std::shared_ptr<display::Text> line;
            if (p.boldLink) {
                // As the end of the paragraph's last line: one space after its last word.
                float lastLine = paragraph->lines().empty() ? 0 : paragraph->lines().back().width;
                float x = left + std::ceil(lastLine + s.body * wordSpace);
                line = text(p.textbold, bold, s.body, x, 0, 0);
                line->anchorY = 1;
                line->y = paragraphBottom + s.boldLinkDrop;
                if (x + line->width() > left + width) {
                    // Too long to end that line (larger type): it starts a line of its own.
                    line->removeSelf();
                    line = text(p.textbold, bold, s.body, left, y, width);
                    y = line->y + line->height();
                }
            } else {
                line = text(p.textbold, bold, s.body, left, y + s.gap, width);
                y = line->y + line->height();
            }
            line->id = "boldLine" + std::to_string(number);
            // Only the stress topic's second page leads to its body map from here.
            if (topic_ == 2 && number == 2) {
                onTap(*line,
                      [this] { openScreen(engine(), helpBodyKey, scene::Effect::slideLeft, 2); });
            }
        }

        if (p.links.empty()) return y;
        for (const content::Link& link : p.links) {
            const std::string address = "http://" + link.link;
            auto shown = text(link.link, italic, s.body, left, y + s.gap + 4, width);
            auto about =
                text(link.text, thin, s.description, left, shown->y + shown->height() + 2, width);
            for (auto* o : {shown.get(), about.get()})
                onTap(*o, [this, address] { openAddress(address); });
            y = about->y + about->height();
        }
        y += s.gap + 6;
        auto guide = display::newGroup(&page);
        guide->id = "guide" + std::to_string(number);
        const float b = s.guideButton;
        auto face = display::newImageRect(guide.get(), "images/help/pdfBtn.png", b, b);
        face->x = left + b / 2;
        face->y = y + b / 2;
        face->fill = fg_;
        auto icon = display::newImageRect(guide.get(), "images/help/pdf.png", b * 0.55f, b * 0.66f);
        icon->x = face->x;
        icon->y = face->y;
        icon->fill = fg_;
        // Beside the button, wrapping under itself when the type is larger.
        const float labelLeft = left + b + 10;
        auto label =
            display::newText(guide.get(), "Read our Self Help Guide", labelLeft, face->y, roman,
                             s.body, readingPage::enlarged() ? left + width - labelLeft : 0);
        label->anchorX = 0;
        label->fill = ink_;
        if (label->height() > b) {
            label->anchorY = 0;
            label->y = y;
        }
        if (pager_) pager_->passSidewaysDrags(*guide);
        if (auto list = list_.lock()) {
            // A finger that moves up or down from the button scrolls the pages instead.
            std::weak_ptr<widget::ScrollView> weakList = list;
            input::addTouchListener(*guide, [weakList](const input::TouchEvent& e) {
                if (e.phase != input::Phase::moved || std::fabs(e.y - e.yStart) < 8) return false;
                if (auto l = weakList.lock()) l->takeFocus(e);
                return true;
            });
        }
        const std::string pdf = p.pdfLink;
        frame_->addButton(
            guide,
            [this, pdf] {
                core::log("WHO PDF");
                openAddress(pdf);
            },
            guide->id);
        return y + std::max(b, label->height());
    }

    // A tap on a link text. A tap that ends a touch the pages ignored, or that lands while the
    // side menu covers the screen, does nothing.
    void onTap(display::Object& object, std::function<void()> action) {
        input::addTapListener(object, [this, action = std::move(action)](const input::TapEvent&) {
            if (utilities::menuGroup() || frame_->ignorePresses) return true;
            if (pager_ && pager_->lastTouchIgnored()) return true;
            auto run = action;
            run();
            return true;
        });
    }

    void openAddress(const std::string& address) { engine().system.openUrl(address); }

    void drawDots(int page) {
        dots_->clear();
        const float y = frame_->contentBottom() - 16;
        const auto xs = helpContent::dotPositions(phonePages, contentWidth / 2, 24);
        for (int i = 1; i <= phonePages; ++i) {
            auto dot = display::newImageRect(
                dots_.get(), i == page ? "images/help/dot2.png" : "images/help/dot1.png", 14, 14);
            dot->x = xs[static_cast<size_t>(i - 1)];
            dot->y = y;
            dot->fill = fg_;
        }
        display::markDirty();
    }

    int topic_ = 0;
    Color fg_, ink_;  // artwork, and texts in the same hue made readable
    std::unique_ptr<Frame> frame_;
    std::unique_ptr<swipePages::SwipePager> pager_;
    std::weak_ptr<widget::ScrollView> list_;
    std::shared_ptr<display::Group> dots_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeSelfHelp() {
    return std::make_unique<SelfHelp>();
}

}  // namespace app::scenes
