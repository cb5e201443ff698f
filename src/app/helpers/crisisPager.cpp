/*
 * Works out the page a swipe ends on and the strip's offset, with pages counted from 1.
 */
#include "app/helpers/crisisPager.hpp"

#include <algorithm>

namespace app::crisisPager {

int pageAfterSwipe(int page, float dist) {
    if (dist > threshold) return std::min(pages, page + 1);
    if (dist < -threshold) return std::max(1, page - 1);
    return page;
}

// Page 3 at width 320 stands at -640.
float stripX(int page, float width) {
    return -static_cast<float>(page - 1) * width;
}

}  // namespace app::crisisPager
