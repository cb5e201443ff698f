#pragma once
// The help screens' rules, apart from the screens that show them: which topic a screen shows,
// where the page dots stand, where the body map's pictures and tap regions lie, and how a
// step's title is split into its initial and the rest. Plain functions over plain values.
#include <string>
#include <utility>
#include <vector>

#include "app/content/Content.hpp"

namespace app::helpContent {

/// The topic with a 1-based index; an empty topic when there is none, so a screen opened with
/// a wrong index shows an empty page rather than failing.
const content::Topic& topicOrEmpty(int index);

/// The x of each page dot's centre, left to right: `count` dots `spacing` apart, centred on
/// `middle`, with the whole row moved right by `shift`.
std::vector<float> dotPositions(int count, float middle, float spacing, float shift = 0);
/// The steps' dots: 24 apart on phones and 12 on tablets, the row centred on the screen.
std::vector<float> stepDotPositions(int count, float screenWidth, bool tablet);

/// "Stress", "Anxiety" or "Depression" for topics 2 to 4, nothing for any other.
std::string bodyLinePrefix(int topicIndex);
/// The whole explanation line of the body screen for a topic.
std::string bodyLine(int topicIndex);

/// A picture of the body screen: file, size, centre, and whether it takes the topic colour.
struct BodyPicture {
    std::string image;
    float width = 0, height = 0, x = 0, y = 0;
    bool tinted = false;
};
/// The four pictures, back to front: silhouette, highlights, leader lines, labels.
std::vector<BodyPicture> bodyPictures(float screenWidth, float screenHeight);

/// A rectangle by its centre and size, content units.
struct Region {
    float x = 0, y = 0, width = 0, height = 0;
};
/// The two tap regions of one area (1 to 6, top of the body first): on its label, and on the
/// area in the silhouette, placed from the centre of the labels picture.
struct AreaRegions {
    Region label;
    Region body;
};
AreaRegions areaRegions(int area, float labelsX, float labelsY);
/// How many areas the body map can mark.
inline constexpr int bodyMapAreas = 6;

/// A step title's first character (a whole UTF-8 sequence) and the rest.
std::pair<std::string, std::string> splitInitial(const std::string& title);

}  // namespace app::helpContent
