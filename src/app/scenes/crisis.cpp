// "crisis": the national helplines with their numbers and opening hours, and the way on to the
// crisis card. On phones each line has a dial button that rings it after a "Call?" prompt; the
// tablet shows the same lines as text only, since it cannot place calls.
#include <algorithm>

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/readingPage.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/semantics/Semantics.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// The crisis topic's place in the topic table; the screen falls back on it when it is opened
// without a topic of its own, so that the helplines are always shown.
constexpr int crisisTopic = 5;

const char* const introduction =
    "If you want to talk to someone about how you feel, what you\u2019re experiencing or how to "
    "deal with someone else's behaviour, you can contact:";

// The screen's sizes on one device profile. Phones give each helpline a dial button beside its
// texts; tablets, which make no calls, list them in a centred column with the card's button at
// the foot of the screen.
struct CrisisLayout {
    bool dialButtons;
    float firstRowShare, rowGap;  ///< the first row's place, as a share of the screen's height
    float left, column;           ///< the texts' left edge and width
    float introSize, introAboveRow;
    float cardWidth, cardHeight, cardTextSize;
    /// The card's button at a fixed height, or (0) 70 below the last row.
    float cardY;
};

CrisisLayout crisisLayout() {
    if (isTablet)
        return {.dialButtons = false,
                .firstRowShare = 0.32f,
                .rowGap = 42,
                .left = (contentWidth - 240.0f) / 2,
                .column = 240,
                .introSize = 11,
                .introAboveRow = 10,
                .cardWidth = 83,
                .cardHeight = 25,
                .cardTextSize = 10,
                .cardY = contentHeight - 70};
    return {.dialButtons = true,
            .firstRowShare = 0.4f,
            .rowGap = 72,
            .left = 20,
            .column = contentWidth - 40,
            .introSize = 16,
            .introAboveRow = 24,
            .cardWidth = 130,
            .cardHeight = 39,
            .cardTextSize = 15,
            .cardY = 0};
}

class Crisis : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        index_ = params.getInt("sceneInfoIndex");
        if (!utilities::topic(index_)) index_ = crisisTopic;
        const content::Topic* topic = utilities::topic(index_);
        // The content gives tablets a title of their own.
        std::string title = topic ? (isTablet ? topic->pageTitleiPad : topic->pageTitle) : "";
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = title,
                                                         .colors = topicColors(index_),
                                                         .backTarget = homeKey,
                                                         .backIndex = 0});
        fg_ = frame_->def().colors.foreground;
        ink_ = frame_->def().colors.text();

        const auto& lines = utilities::helplines();
        if (readingPage::enlarged()) {
            buildFlowing(lines);
            return;
        }
        float firstRow = contentHeight * L_.firstRowShare;
        float rowGap = L_.rowGap;
        buildIntroduction(firstRow);
        for (size_t i = 0; i < lines.size(); ++i) {
            float y = firstRow + rowGap * static_cast<float>(i);
            if (L_.dialButtons) {
                buildPhoneRow(lines[i], y, i);
            } else {
                buildTabletRow(lines[i], y);
            }
        }
        float lastRow =
            firstRow + rowGap * static_cast<float>(std::max<size_t>(lines.size(), 1) - 1);
        float cardY = L_.cardY > 0 ? L_.cardY : lastRow + 70;
        buildCardButton(cardY);
        buildPlanButton(cardY + L_.cardHeight + 8);
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    // Left edge of the texts: beside the dial buttons on phones, a centred column on tablets.
    float left() const { return L_.left; }
    float columnWidth() const { return L_.column; }

    // Larger type: the introduction, the helplines and the card's button follow one another
    // down the page, each as tall as its wrapped texts, and the page scrolls when they reach
    // past the bottom bar.
    void buildFlowing(const std::vector<content::Helpline>& lines) {
        using accessibility::reading;
        auto& g = frame_->content();
        // The whole width less a margin: the tablet's narrow centred column would leave larger
        // type only a few words a line.
        const float margin = 20, right = contentWidth - margin;
        auto text = [&](const std::string& value, const std::string& font, float size, float x,
                        float top) {
            auto t = display::newText(&g, value, x, top, font, reading(size), right - x);
            t->anchorX = t->anchorY = 0;
            t->fill = ink_;
            return t;
        };
        auto intro = text(introduction, thin, L_.introSize, margin, frame_->contentTop() + 12);
        float y = intro->y + intro->height() + L_.introAboveRow;
        for (size_t i = 0; i < lines.size(); ++i) {
            const content::Helpline& line = lines[i];
            float textLeft = L_.dialButtons ? left() : margin;
            if (L_.dialButtons) {
                dialButton(line, y + dialSize / 2, i);
                textLeft += dialSize + 12;
            }
            const float rowTop = y;
            auto label = text(line.label, roman, L_.dialButtons ? 15 : 10, textLeft, y);
            auto number = text(line.number, thin, L_.dialButtons ? 15 : 10, textLeft,
                               label->y + label->height());
            auto hours = text(line.hours, thin, L_.dialButtons ? 14 : 10, textLeft,
                              number->y + number->height());
            y = std::max(hours->y + hours->height(), rowTop + (L_.dialButtons ? dialSize : 0)) + 18;
        }
        const float cardBottom = buildCardButton(y + 12, true);
        // The person's own plan, in the card's shape, under it.
        buildLinkButton("My Safety Plan", safetyPlanKey, "safetyPlan", cardBottom + 8, true);
        readingPage::scrollWhenTaller(*frame_);
    }

    // The dial button of a helpline, centred on (left edge, y): rings after the prompt.
    void dialButton(const content::Helpline& line, float y, size_t row) {
        auto dial = display::newGroup(&frame_->content());
        auto face = display::newImageRect(dial.get(), "images/help/sqaure.png", dialSize, dialSize);
        face->x = left() + dialSize / 2;
        face->y = y;
        face->fill = fg_;
        auto phone = display::newImageRect(dial.get(), "images/crisis/phone.png", 28, 28);
        phone->x = face->x;
        phone->y = y;
        // Only the button rings, and only after the prompt: a stray touch dials nobody.
        frame_->addButton(
            dial,
            [this, name = line.name, address = line.dial] {
                utilities::showPrompt(engine(), "Call?",
                                      "Are you sure you want to call " + name + "?", "Cancel",
                                      "Call", [&e = engine(), address](bool call) {
                                          if (call) e.system.openUrl(address);
                                      });
            },
            "dial" + std::to_string(row + 1));
        semantics::label(*dial, "Call " + line.name);
        dial->touchMinimum = 44;
    }

    // Centred in the room between the header and the first row, never up against the header.
    void buildIntroduction(float firstRow) {
        auto text = display::newText(&frame_->content(), introduction, left(), 0, thin,
                                     L_.introSize, columnWidth());
        text->anchorX = 0;
        text->anchorY = 0;
        text->fill = ink_;
        float top = frame_->contentTop();
        float rowTop = firstRow - L_.introAboveRow;
        text->y = std::max(top + 12, (top + rowTop - text->height()) / 2);
    }

    void buildPhoneRow(const content::Helpline& line, float y, size_t row) {
        auto& g = frame_->content();
        const float size = dialSize;
        dialButton(line, y, row);
        float textLeft = left() + size + 12;
        auto label = display::newText(&g, line.label, textLeft, y - 10, roman, 15);
        label->anchorX = 0;
        label->fill = ink_;
        auto number =
            display::newText(&g, line.number, label->contentBounds().xMax, label->y, thin, 15);
        number->anchorX = 0;
        number->fill = ink_;
        auto hours = display::newText(&g, line.hours, textLeft, y + 10, thin, 14);
        hours->anchorX = 0;
        hours->fill = ink_;
    }

    void buildTabletRow(const content::Helpline& line, float y) {
        auto& g = frame_->content();
        auto label = display::newText(&g, line.label, left(), y - 7, roman, 10);
        label->anchorX = 0;
        label->fill = ink_;
        auto number = display::newText(&g, line.number + " " + line.hours, left(), y + 7, thin, 10);
        number->anchorX = 0;
        number->fill = ink_;
    }

    // The card's button centred on `y`, or with its top at `y` when `fromTop`; it grows with
    // a larger label. Returns its bottom edge.
    float buildCardButton(float y, bool fromTop = false) {
        return buildLinkButton("Advice in a Crisis", crisiscardKey, "advice", y, fromTop);
    }

    // A button in the card's shape that opens `key`, as `buildCardButton` places it.
    float buildLinkButton(const char* label, ScreenKey key, const char* id, float y, bool fromTop) {
        auto button = display::newGroup(&frame_->content());
        auto word = display::newText(button.get(), label, contentWidth / 2, y, roman,
                                     accessibility::reading(L_.cardTextSize),
                                     readingPage::enlarged() ? columnWidth() - 16 : 0,
                                     display::Align::center);
        word->fill = {1, 1, 1, 1};
        float textWidth = 0;
        for (const auto& l : word->lines()) textWidth = std::max(textWidth, l.width);
        const float w = std::max(L_.cardWidth, textWidth + 24);
        const float h = std::max(L_.cardHeight, word->height() + 12);
        if (fromTop) y += h / 2;
        word->y = y;
        auto face = display::newImageRect(nullptr, "images/snake/btnLarge.png", w, h);
        button->insertAt(0, face);
        face->x = contentWidth / 2;
        face->y = y;
        face->fill = fg_;
        frame_->addLink(button, key, index_, id);
        return y + h / 2;
    }

    // The dial button's side.
    static constexpr float dialSize = 38;
    // The person's own plan, in the card's shape, below it.
    void buildPlanButton(float y) {
        float w = L_.cardWidth, h = L_.cardHeight;
        y = std::min(y, frame_->contentBottom() - h / 2 - 2);
        auto button = newFilledButton(&frame_->content(), "My Safety Plan", contentWidth / 2, y, w,
                                      h, fg_, L_.cardTextSize);
        frame_->addLink(button, safetyPlanKey, index_, "safetyPlan");
    }

    int index_ = crisisTopic;
    const CrisisLayout L_ = crisisLayout();
    std::unique_ptr<Frame> frame_;
    // Buttons take the foreground colour, texts its readable shade.
    Color fg_, ink_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeCrisis() {
    return std::make_unique<Crisis>();
}

}  // namespace app::scenes
