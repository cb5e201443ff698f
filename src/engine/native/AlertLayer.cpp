#include "engine/native/AlertLayer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Engine.hpp"
#include "engine/display/Fonts.hpp"
#include "engine/display/TextFit.hpp"
#include "engine/native/Natives.hpp"

namespace engine::native {
namespace {
const char* boldFont = "HelveticaNeueLTStd-Bd.otf";
const char* romanFont = "HelveticaNeueLTStd-Roman.otf";
constexpr float cardWidth = 270, padding = 16, buttonHeight = 44, stackOffset = 10;
// The least space kept between a card and the top and bottom of the screen.
constexpr float screenMargin = 30;
const display::Color buttonBlue{0.0f, 0.48f, 1.0f, 1};
const display::Color ruleGrey{0.80f, 0.80f, 0.82f, 1};

// Keeps a wrapped text to its first `count` lines, the last of them ending in dots when any
// line was given up.
void keepLines(display::Text& text, float count) {
    auto keep = static_cast<size_t>(count);
    const auto& lines = text.lines();
    if (lines.size() <= keep) return;
    std::string kept;
    for (size_t i = 0; i + 1 < keep; ++i) kept += lines[i].text + "\n";
    float width = text.wrapWidth();
    const std::string& font = text.font();
    float size = text.size();
    auto measure = [&](const std::string& s) { return display::measureText(font, size, s); };
    std::string last = lines[keep - 1].text + "...";
    kept += measure(last) <= width ? last : display::shortenToWidth(last, width, measure);
    text.setText(kept);
}

}  // namespace

AlertLayer::AlertLayer(Engine& engine, Use use)
    : engine_(engine), alive_(std::make_shared<bool>(true)) {
    if (use == Use::picture) {
        layer_ = display::newGroup();
        // Kept up to date every frame too, so the cards' places are known before a picture.
        std::weak_ptr<bool> alive = alive_;
        step_ = engine.addStep(Engine::Phase::services, [this, alive](double) {
            if (!alive.expired()) refresh();
        });
        return;
    }
    layer_ = display::newGroup(&alertLayerGroup(engine));
    std::weak_ptr<bool> alive = alive_;
    // Offered keys before the text inputs: a standing alert is modal.
    engine.hostEventHandlers.insert(
        engine.hostEventHandlers.begin(), [this, alive](const input::HostEvent& e) {
            if (alive.expired() || engine_.alerts.standing().empty()) return false;
            if (auto* k = std::get_if<input::KeyInput>(&e)) {
                const auto& front = *engine_.alerts.standing().back();
                if (k->key == input::Key::enter)
                    engine_.alerts.pressIndex(static_cast<int>(front.buttons.size()));
                else if (k->key == input::Key::escape)
                    engine_.alerts.pressIndex(1);
                refresh();
                return true;
            }
            return std::holds_alternative<input::TextInput>(e) ||
                   std::holds_alternative<input::TextEditing>(e);
        });
    step_ = engine.addStep(Engine::Phase::services, [this, alive](double) {
        if (!alive.expired()) refresh();
    });
    refresh();
}

AlertLayer::~AlertLayer() {
    alive_.reset();
    step_.remove();
    layer_->removeSelf();
}

display::Group* AlertLayer::card(const Alert& alert) const {
    for (auto& c : cards_)
        if (c.alert.lock().get() == &alert) return c.group.get();
    return nullptr;
}

void AlertLayer::refresh() {
    const auto& standing = engine_.alerts.standing();
    bool same = standing.size() == cards_.size();
    for (size_t i = 0; same && i < standing.size(); ++i)
        if (cards_[i].alert.lock() != standing[i]) same = false;
    if (same) return;
    // Cards are laid out afresh: the front-most stands centred, each older one peeks out a
    // little above and to the left of the one in front of it.
    for (auto& c : cards_) c.group->removeSelf();
    cards_.clear();
    for (size_t i = 0; i < standing.size(); ++i)
        cards_.push_back({standing[i], buildCard(standing[i], standing.size() - 1 - i)});
    display::markDirty();
}

std::shared_ptr<display::Group> AlertLayer::buildCard(const std::shared_ptr<Alert>& alert,
                                                      size_t depth) {
    float sw = engine_.stage.contentWidth, sh = engine_.stage.contentHeight;
    auto group = display::newGroup(layer_.get());
    // The dimmed screen swallows every touch, so only the front-most card answers.
    auto dim = display::newRect(group.get(), 0, 0, sw, sh);
    dim->anchorX = dim->anchorY = 0;
    dim->fill = {0, 0, 0, depth == 0 ? 0.3f : 0.15f};
    input::addTouchListener(*dim, [](const input::TouchEvent&) { return true; });

    float w = std::min(cardWidth, sw - 40);
    float inner = w - 2 * padding;
    auto title =
        std::make_shared<display::Text>(alert->title, boldFont, 17, inner, display::Align::center);
    auto message = std::make_shared<display::Text>(alert->message, romanFont, 13, inner,
                                                   display::Align::center);
    bool stacked = alert->buttons.size() > 2;
    float buttonsH = buttonHeight * static_cast<float>(stacked ? alert->buttons.size() : 1);
    // However long the title and message (a reminder's name has no limit), the card fits the
    // screen and its buttons stay on it: the texts give up their last lines, cut with dots.
    const auto& device = engine_.system.device;
    float insetTop = device.insetTop.value_or(0), insetBottom = device.insetBottom.value_or(0);
    float room = std::max(
        0.0f, sh - 2 * screenMargin - std::max(insetTop, insetBottom) * 2 - 2 * padding - buttonsH);
    keepLines(*title, std::max(1.0f, std::floor(std::min(room / 2, 3 * title->lineHeight()) /
                                                title->lineHeight())));
    if (!alert->message.empty())
        keepLines(*message,
                  std::max(1.0f, std::floor((room - title->height() - 6) / message->lineHeight())));
    float textH = title->height() + (alert->message.empty() ? 0 : 6 + message->height());
    float h = padding + textH + padding + buttonsH;
    float left = (sw - w) / 2 - stackOffset * static_cast<float>(depth);
    float top = (sh - h) / 2 - stackOffset * static_cast<float>(depth);

    auto face = display::newRect(group.get(), left, top, w, h);
    face->anchorX = face->anchorY = 0;
    face->fill = {0.97f, 0.97f, 0.97f, 1};
    face->stroke = ruleGrey;
    face->strokeWidth = 1;
    title->anchorX = 0.5f;
    title->anchorY = 0;
    title->x = left + w / 2;
    title->y = top + padding;
    title->fill = {0, 0, 0, 1};
    group->insert(title);
    if (!alert->message.empty()) {
        message->anchorX = 0.5f;
        message->anchorY = 0;
        message->x = left + w / 2;
        message->y = title->y + title->height() + 6;
        message->fill = {0.1f, 0.1f, 0.1f, 1};
        group->insert(message);
    }
    float buttonsTop = top + h - buttonsH;
    if (depth == 0) {
        alert->card = {left, top, left + w, top + h};
        alert->buttonBounds.clear();
    }
    auto rule = display::newRect(group.get(), left, buttonsTop, w, 1);
    rule->anchorX = rule->anchorY = 0;
    rule->fill = ruleGrey;
    size_t n = alert->buttons.size();
    float bw = stacked ? w : w / static_cast<float>(n);
    std::weak_ptr<Alert> weak = alert;
    for (size_t i = 0; i < n; ++i) {
        float bx = stacked ? left : left + bw * static_cast<float>(i);
        float by = stacked ? buttonsTop + buttonHeight * static_cast<float>(i) : buttonsTop;
        if (depth == 0) alert->buttonBounds.push_back({bx, by, bx + bw, by + buttonHeight});
        auto hit = display::newRect(group.get(), bx, by, bw, buttonHeight);
        hit->anchorX = hit->anchorY = 0;
        // Clear until pressed, so the card's border shows around the buttons.
        hit->fill = {0.88f, 0.88f, 0.88f, 0};
        hit->isHitTestable = true;
        hit->id = "alertButton" + std::to_string(i + 1);
        if (i > 0) {
            auto sep = stacked ? display::newRect(group.get(), bx, by, bw, 1)
                               : display::newRect(group.get(), bx, by, 1, buttonHeight);
            sep->anchorX = sep->anchorY = 0;
            sep->fill = ruleGrey;
        }
        // The last button is the default one, in bold, as Enter presses it.
        bool isDefault = i + 1 == n && n > 1;
        auto label =
            display::newText(group.get(), alert->buttons[i], bx + bw / 2, by + buttonHeight / 2,
                             isDefault ? boldFont : romanFont, 16, 0, display::Align::center);
        label->fill = buttonBlue;
        int index = static_cast<int>(i) + 1;
        Engine* engine = &engine_;
        display::Rect* lit = hit.get();
        input::onRelease(engine->input, *hit,
                         [engine, weak, index] {
                             // Only the front-most alert's buttons press.
                             auto a = weak.lock();
                             if (a && !engine->alerts.standing().empty() &&
                                 engine->alerts.standing().back() == a)
                                 engine->alerts.pressIndex(index);
                         },
                         {.pressedAlpha = 1, .onHold = [lit](bool held) {
                              lit->fill.a = held ? 1 : 0;
                              display::markDirty();
                          }});
    }
    return group;
}

}  // namespace engine::native
