// "crisis": the national helplines with their numbers and opening hours, and the way on to the
// crisis card. On phones each line has a dial button that rings it after a "Call?" prompt; the
// tablet shows the same lines as text only, since it cannot place calls.
#include <algorithm>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/Screens.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// The crisis topic's place in the topic table; the screen falls back on it when it is opened
// without a topic of its own, so that the helplines are always shown.
constexpr int crisisTopic = 5;

const char* const introduction =
    "If you want to talk to someone about how you feel, what you\u2019re experiencing or how to "
    "deal with someone else's behaviour, you can contact:";

class Crisis : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        index_ = params.getInt("sceneInfoIndex");
        if (!utilities::topic(index_)) index_ = crisisTopic;
        const content::Topic* topic = utilities::topic(index_);
        std::string title = topic ? (isTablet ? topic->pageTitleiPad : topic->pageTitle) : "";
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = title,
                                                         .colors = topicColors(index_),
                                                         .backTarget = homeKey,
                                                         .backIndex = 0});
        fg_ = frame_->def().colors.foreground;
        ink_ = frame_->def().colors.text();

        const auto& lines = utilities::helplines();
        float firstRow = contentHeight * (isTablet ? 0.32f : 0.4f);
        float rowGap = isTablet ? 42.0f : 72.0f;
        buildIntroduction(firstRow);
        for (size_t i = 0; i < lines.size(); ++i) {
            float y = firstRow + rowGap * static_cast<float>(i);
            if (isTablet) {
                buildTabletRow(lines[i], y);
            } else {
                buildPhoneRow(lines[i], y, i);
            }
        }
        float lastRow =
            firstRow + rowGap * static_cast<float>(std::max<size_t>(lines.size(), 1) - 1);
        buildCardButton(isTablet ? contentHeight - 70 : lastRow + 70);
    }

    void enter(const scene::Params&) override { Engine::current().scenes.removeHidden(); }

  private:
    // Left edge of the texts: beside the dial buttons on phones, a centred column on tablets.
    static float left() { return isTablet ? (contentWidth - columnWidth()) / 2 : 20.0f; }
    static float columnWidth() { return isTablet ? 240.0f : contentWidth - 40; }

    // Centred in the room between the header and the first row, never up against the header.
    void buildIntroduction(float firstRow) {
        auto text = display::newText(&frame_->content(), introduction, left(), 0, thin,
                                     isTablet ? 11.0f : 16.0f, columnWidth());
        text->anchorX = 0;
        text->anchorY = 0;
        text->fill = ink_;
        float top = frame_->contentTop();
        float rowTop = firstRow - (isTablet ? 10.0f : 24.0f);
        text->y = std::max(top + 12, (top + rowTop - text->height()) / 2);
    }

    void buildPhoneRow(const content::Helpline& line, float y, size_t row) {
        auto& g = frame_->content();
        const float size = 38;
        auto dial = display::newGroup(&g);
        auto face = display::newImageRect(dial.get(), "images/help/sqaure.png", size, size);
        face->x = left() + size / 2;
        face->y = y;
        face->fill = fg_;
        auto phone = display::newImageRect(dial.get(), "images/crisis/phone.png", 28, 28);
        phone->x = face->x;
        phone->y = y;
        // Only the button rings, and only after the prompt: a stray touch dials nobody.
        frame_->addButton(
            dial,
            [name = line.name, address = line.dial] {
                utilities::showPrompt("Call?", "Are you sure you want to call " + name + "?",
                                      "Cancel", "Call", [address](bool call) {
                                          if (call) Engine::current().system.openUrl(address);
                                      });
            },
            "dial" + std::to_string(row + 1));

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

    void buildCardButton(float y) {
        float w = isTablet ? 83.0f : 130.0f, h = isTablet ? 25.0f : 39.0f;
        auto button = display::newGroup(&frame_->content());
        auto face = display::newImageRect(button.get(), "images/snake/btnLarge.png", w, h);
        face->x = contentWidth / 2;
        face->y = y;
        face->fill = fg_;
        auto word = display::newText(button.get(), "Advice in a Crisis", face->x, y, roman,
                                     isTablet ? 10.0f : 15.0f, 0, display::Align::center);
        word->fill = {1, 1, 1, 1};
        frame_->addLink(button, crisiscardKey, index_, "advice");
    }

    int index_ = crisisTopic;
    std::unique_ptr<Frame> frame_;
    // Buttons take the foreground colour, texts its readable shade.
    Color fg_, ink_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeCrisis() {
    return std::make_unique<Crisis>();
}

}  // namespace app::scenes
