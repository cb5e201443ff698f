#include "app/helpers/readingPage.hpp"

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"

namespace app::readingPage {

using namespace engine;

namespace {
// Room left under the last text, so that it never ends flush against the bottom bar.
constexpr float endPadding = 16;
}  // namespace

bool enlarged() {
    return accessibility::current().textSize > 100;
}

std::shared_ptr<widget::ScrollView> newScroll(Frame& frame) {
    const float top = frame.contentTop();
    return widget::newScrollView(&frame.content(), {.left = 0,
                                                    .top = top,
                                                    .width = contentWidth,
                                                    .height = frame.contentBottom() - top,
                                                    .hideBackground = true,
                                                    .bottomPadding = endPadding});
}

std::shared_ptr<widget::ScrollView> scrollWhenTaller(Frame& frame) {
    auto& content = frame.content();
    if (content.numChildren() == 0 || content.contentBounds().yMax <= frame.contentBottom())
        return nullptr;
    // The objects stand where they were placed, in screen units; a group inside the view
    // takes them back up by the view's own top.
    const std::vector<display::ObjectPtr> objects = content.children();
    auto scroll = newScroll(frame);
    auto moved = display::newGroup(nullptr);
    moved->y = -frame.contentTop();
    for (const auto& o : objects) moved->insert(o);
    scroll->insert(moved);
    return scroll;
}

}  // namespace app::readingPage
