// "gameScore": the games stored on this device, best first: each game's run number and its
// score, read afresh on every visit.
#include <limits>
#include <memory>
#include <string>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/gameLook.hpp"
#include "app/helpers/stores.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/widget/ScrollView.hpp"

namespace app::scenes {
namespace {

using namespace engine;

/// How many of the best games the list shows.
constexpr int listedGames = 25;

// The list's sizes on one device profile.
struct ScoresLayout {
    float headingSize, messageSize, rowSpacing, rowSize;
};
const ScoresLayout phoneScores{
    .headingSize = 18, .messageSize = 18, .rowSpacing = 30, .rowSize = 18};
const ScoresLayout tabletScores{
    .headingSize = 14, .messageSize = 12, .rowSpacing = 20, .rowSize = 10};

class GameScore : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "High Scores",
                                                         .colors = shellColors(),
                                                         .backTarget = gameMenuKey,
                                                         .backIndex = 0});
        const float w = contentWidth;
        auto read = stores::readScores();
        auto rows = read.valueOr({});

        auto& g = frame_->content();
        float headingY = yTopSafe + 72;
        const ScoresLayout& L = forDevice(phoneScores, tabletScores);
        float headingSize = L.headingSize;
        for (auto [label, x] : {std::pair{"Run", w / 4}, std::pair{"Score", w * 3 / 4}}) {
            auto t = display::newText(&g, label, x, headingY, thin, headingSize, 0,
                                      display::Align::center);
            t->anchorY = 0;
            t->fill = shellColors().text();
        }

        // The list starts 22 units under the headings' top and ends at the bottom bar.
        float top = headingY + 22;
        auto list = widget::newScrollView(&g, {.left = 0,
                                               .top = top,
                                               .width = w,
                                               .height = frame_->contentBottom() - top,
                                               .hideBackground = true,
                                               .bottomPadding = 16});
        list->id = "scores";

        // A score file that cannot be read is not an empty one: say so rather than "No scores".
        if (read.unreadable()) {
            text(*list, "Scores could not be read", w / 2, 24, L.messageSize);
            return;
        }
        if (rows.empty()) {
            text(*list, "No scores set", w / 2, 24, L.messageSize);
            return;
        }
        // Highest first, comparing the stored texts as numbers; a text that is no number
        // goes last.
        auto value = [](const stores::ScoreRow& r) {
            return stores::toNumber(r.score).value_or(-std::numeric_limits<double>::infinity());
        };
        auto sorted = utilities::spairs(rows, [&](const auto& list, int a, int b) {
            return value(list[static_cast<size_t>(a - 1)]) >
                   value(list[static_cast<size_t>(b - 1)]);
        });
        float spacing = L.rowSpacing, size = L.rowSize;
        for (int k = 1; k <= static_cast<int>(sorted.size()) && k <= listedGames; ++k) {
            const auto& row = sorted[static_cast<size_t>(k - 1)].second;
            float y = 24 + static_cast<float>(k - 1) * spacing;
            text(*list, std::to_string(row.id), w / 4, y, size);
            text(*list, row.score, w * 3 / 4, y, size);
        }
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    static void text(widget::ScrollView& list, const std::string& s, float x, float y, float size) {
        auto t = display::newText(nullptr, s, x, y, thin, size, 0, display::Align::center);
        t->fill = shellColors().text();
        list.insert(t);
    }

    std::unique_ptr<Frame> frame_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeGameScore() {
    return std::make_unique<GameScore>();
}

}  // namespace app::scenes
