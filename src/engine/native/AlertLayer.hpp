#pragma once
// Alerts drawn on screen, for the desktop host: each standing alert of the engine's list is a
// centred card over a dimmed screen with its title, wrapped message and buttons; several stack,
// the front-most on top. A click on a button presses it; Enter presses the last button and Escape
// the first. Nothing else stops: timers, tweens and audio run on underneath.
#include <memory>
#include <vector>

#include "engine/anim/Anim.hpp"
#include "engine/display/Display.hpp"
#include "engine/native/Alerts.hpp"

namespace engine {
class Engine;
}

namespace engine::native {

class AlertLayer {
  public:
    /// `window`: cards in the engine's alert layer that answer clicks and keys. `picture`: the
    /// same cards in a group of their own that nothing touches, brought up to date once a
    /// frame and by `refresh`, and drawn above a frame by whoever asks (the headless host's
    /// screenshots).
    enum class Use { window, picture };
    /// Starts drawing `engine`'s alerts; lives no longer than the engine; event thread.
    explicit AlertLayer(Engine& engine, Use use = Use::window);
    ~AlertLayer();
    AlertLayer(const AlertLayer&) = delete;
    AlertLayer& operator=(const AlertLayer&) = delete;

    /// Brings the cards in line with the standing alerts (also run once a frame).
    void refresh();
    /// The group that holds the cards.
    const display::Group& group() const { return *layer_; }
    /// The card of a standing alert, for tests; null when it has none.
    display::Group* card(const Alert& alert) const;

  private:
    struct Card {
        std::weak_ptr<Alert> alert;
        std::shared_ptr<display::Group> group;
    };
    std::shared_ptr<display::Group> buildCard(const std::shared_ptr<Alert>& alert, size_t depth);

    Engine& engine_;
    std::shared_ptr<display::Group> layer_;
    std::vector<Card> cards_;
    anim::FrameHandle step_;
    std::shared_ptr<bool> alive_;
};

}  // namespace engine::native
