#pragma once
// The digit pad of the lock and the Privacy screen: ten digit keys, Delete and OK, and a row
// of dots for the digits typed so far. Digits typed on a keyboard count as presses. The pad
// is a member of its screen and ends with it. Event thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/helpers/frame.hpp"
#include "app/helpers/passcode.hpp"

namespace app {

class DigitPad {
  public:
    /// Builds the pad into `parent` with its top edge at `top`, centred across the screen;
    /// `done` gets the typed digits on OK (or on Enter from the keyboard).
    DigitPad(Frame& frame, engine::display::Group& parent, float top, Color keyColor, Color ink,
             std::function<void(const std::string&)> done);
    ~DigitPad();
    DigitPad(const DigitPad&) = delete;
    DigitPad& operator=(const DigitPad&) = delete;

    /// Forgets the typed digits.
    void clear();
    /// While off, presses and keys are taken and nothing is typed (a wait after wrong tries).
    void setEnabled(bool enabled);
    const std::string& typed() const { return typed_; }
    /// The pad's lower edge, in content units.
    float bottom() const { return bottom_; }

  private:
    void type(char digit);
    void erase();
    void submit();
    void showDots();

    Frame& frame_;
    std::shared_ptr<engine::display::Group> group_, dots_;
    std::function<void(const std::string&)> done_;
    std::string typed_;
    bool enabled_ = true;
    Color ink_;
    float dotsY_ = 0, bottom_ = 0;
    passcode::KeyboardDigits keyboard_;
};

}  // namespace app
