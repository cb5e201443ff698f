#pragma once
// How the reading screens make room for larger text: their pages stand one under another and
// scroll between the bars instead of lying side by side or at fixed places. Event thread only.
#include <memory>

#include "app/helpers/frame.hpp"
#include "engine/widget/ScrollView.hpp"

namespace app::readingPage {

/// Whether the chosen text size is above 100 %: the reading screens then flow their texts
/// down the page and scroll.
bool enlarged();

/// A scroll view over the frame's content area between the bars, its own background hidden;
/// its children are placed from its top left.
std::shared_ptr<engine::widget::ScrollView> newScroll(Frame& frame);

/// Moves everything the frame's content holds into a scroll view between the bars when it
/// reaches below the bottom bar, so that the lowest text can be scrolled into view; the
/// objects keep their places on screen until scrolled. The view, or null when all fits.
std::shared_ptr<engine::widget::ScrollView> scrollWhenTaller(Frame& frame);

}  // namespace app::readingPage
