#pragma once
// The mood entry screen's prompt editor: a white panel that slides up over the screen with a
// text box holding one prompt's answer, and Done, which hands the text back. A member of the
// screen; event thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/helpers/frame.hpp"
#include "engine/Engine.hpp"
#include "engine/native/TextInput.hpp"

namespace app::scenes {

class PromptEditor {
  public:
    PromptEditor(engine::scene::Scene& screen, Frame& frame, engine::display::Color textColor);
    /// The keyboard and the text box go with the editor, whatever state it is in.
    ~PromptEditor();
    PromptEditor(const PromptEditor&) = delete;
    PromptEditor& operator=(const PromptEditor&) = delete;

    bool isOpen() const { return open_; }
    /// Slides the panel up with `text` in the box; the keyboard comes once it has arrived.
    void open(size_t index, const std::string& text);
    /// Told by Done with the prompt's index and the box's text; the editor has closed by then.
    std::function<void(size_t index, const std::string& text)> onDone;

  private:
    void arrived();
    void done();
    void removeBox();

    engine::scene::Scene& screen_;
    Frame& frame_;
    engine::display::Color textColor_;
    bool open_ = false;
    size_t index_ = 0;
    std::shared_ptr<engine::display::Group> panel_;
    std::shared_ptr<engine::native::TextBox> box_;
};

}  // namespace app::scenes
