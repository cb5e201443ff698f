#pragma once
// How the crisis card turns its pages, apart from the screen that shows them: four pages side
// by side one screen width apart, a swipe of more than 100 units turns one, and the strip then
// settles in place. Pure functions; the screen and its tests share them.

namespace app::crisisPager {

/// The card has four pages, whatever the length of its content table.
inline constexpr int pages = 4;
/// A swipe turns a page when it travelled more than this, content units.
inline constexpr float threshold = 100;
/// How long the strip takes to settle after a release, ms.
inline constexpr double settleTime = 200;

/// The page after a release `dist` units left of the press (press x - release x): the next one
/// past +100, the previous one past -100, within 1 to 4.
int pageAfterSwipe(int page, float dist);
/// Where the strip stands when `page` fills a screen `width` wide.
float stripX(int page, float width);

}  // namespace app::crisisPager
