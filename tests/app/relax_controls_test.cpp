// The Relax screen's rules: the marker's place, the previous and next choices, the knob.
#include <gtest/gtest.h>

#include "app/helpers/relaxControls.hpp"

namespace {

using namespace app::relaxControls;

// The track length is cut to whole seconds before dividing, so 103500 ms counts as 103 s and one
// second in gives 1/103. A length under a second leaves nothing to divide by: the share is then 0
// at the start and 1 once any time has passed.
TEST(RelaxControls, MarkerShareCountsWholeSecondsAndStopsAtTheEnd) {
    const struct {
        int elapsed;
        double ms;
        double share;
    } cases[] = {
        {0, 103500, 0},   {1, 103500, 1 / 103.0},
        {103, 103500, 1}, {250, 103500, 1},
        {0, 0, 0},        {4, 0, 1},
        {5, 999, 1},      {-1, 60000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.elapsed) + " s of " + std::to_string(c.ms) + " ms");
        EXPECT_DOUBLE_EQ(markerShare(c.elapsed, c.ms), c.share);
    }
}

TEST(RelaxControls, PreviousAndNextGoRound) {
    EXPECT_EQ(previousTrack(1, 3), 3);
    EXPECT_EQ(previousTrack(3, 3), 2);
    EXPECT_EQ(nextTrack(3, 3), 1);
    EXPECT_EQ(nextTrack(1, 3), 2);
    EXPECT_TRUE(previousGoesBack(2));
    EXPECT_FALSE(previousGoesBack(3));
}

// The middle case is (160 - 52) / (268 - 52) = 0.5. A range with no width gives 0.
TEST(RelaxControls, TheKnobGivesZeroToOneAndTheFillKeepsASliver) {
    EXPECT_FLOAT_EQ(volumeAt(-50, 52, 268), 0);
    EXPECT_FLOAT_EQ(volumeAt(160, 52, 268), 0.5f);
    EXPECT_FLOAT_EQ(volumeAt(900, 52, 268), 1);
    EXPECT_FLOAT_EQ(volumeAt(10, 52, 52), 0);
    EXPECT_FLOAT_EQ(fillShare(0), 0.01f);
    EXPECT_FLOAT_EQ(fillShare(0.4f), 0.4f);
}

}  // namespace
