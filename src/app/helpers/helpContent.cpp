/*
 * Computes the help screens' texts, positions and tap regions from indexes and sizes. The
 * functions keep no changing state, so equal input gives equal results.
 */
#include "app/helpers/helpContent.hpp"

#include <cmath>

#include "app/helpers/utilities.hpp"

namespace app::helpContent {

const content::Topic& topicOrEmpty(int index) {
    // Static, so the returned reference stays valid after the call.
    static const content::Topic none;
    const content::Topic* t = utilities::topic(index);
    return t ? *t : none;
}

std::vector<float> dotPositions(int count, float middle, float spacing, float shift) {
    std::vector<float> xs;
    // Four dots 24 apart around 160 start at 160 - 24 * 3 / 2 = 124 and end at 196. A count of 0
    // gives an empty list.
    float first = middle - spacing * static_cast<float>(count - 1) / 2 + shift;
    for (int i = 0; i < count; ++i) xs.push_back(first + spacing * static_cast<float>(i));
    return xs;
}

std::vector<float> stepDotPositions(int count, float screenWidth, bool tablet) {
    return dotPositions(count, screenWidth / 2, tablet ? 12 : 24);
}

std::string bodyLinePrefix(int topicIndex) {
    switch (topicIndex) {
        case 2:
            return "Stress";
        case 3:
            return "Anxiety";
        case 4:
            return "Depression";
        default:
            return "";
    }
}

std::string bodyLine(int topicIndex) {
    return bodyLinePrefix(topicIndex) + " can affect the body in lots of different ways. " +
           "Tap on an area of the body to see how your body is affected.";
}

std::vector<BodyPicture> bodyPictures(float w, float h) {
    BodyPicture body{"images/help/body/body.png", 110, 370, w - 59, h / 2 + 12, true};
    // The other three pictures hang off the silhouette's centre and move with it. For a width of
    // 320.5, 145.5 is floored to 145.
    float ax = std::floor(body.x - 116), ay = body.y - 20;
    return {body,
            {"images/help/body/areas2.png", 240, 310, ax, ay, false},
            {"images/help/body/areas.png", 240, 310, ax, ay, true},
            {"images/help/body/areas3.png", 150, 250, ax - 45, ay + 25, false}};
}

AreaRegions areaRegions(int area, float lx, float ly) {
    struct Row {
        float labelDx, labelDy, bodyDx, bodyDy, bodyW, bodyH;
    };
    // Rows stand in area order, as offsets from the labels picture's centre followed by the body
    // region's size.
    static const Row rows[bodyMapAreas] = {
        {15, -120, 160, -172, 60, 30}, {18, -71, 160, -94, 68, 40}, {-19, -28, 160, -56, 80, 30},
        {0, 20, 160, -15, 60, 26},     {-20, 66, 160, 14, 120, 26}, {22, 112, 160, 44, 80, 30},
    };
    // Areas out of range are clamped, so 0 reads the first row and 7 the last.
    const Row& r = rows[(area < 1 ? 1 : area > bodyMapAreas ? bodyMapAreas : area) - 1];
    return {{lx + r.labelDx, ly + r.labelDy, 100, 28},
            {lx + r.bodyDx, ly + r.bodyDy, r.bodyW, r.bodyH}};
}

std::pair<std::string, std::string> splitInitial(const std::string& title) {
    if (title.empty()) return {"", ""};
    // Starts past the lead byte. "É" is C3 89, and 89 is a continuation byte, so `n` becomes 2.
    size_t n = 1;
    // Continuation bytes (10xxxxxx) belong to the first character.
    while (n < title.size() && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) ++n;
    return {title.substr(0, n), title.substr(n)};
}

}  // namespace app::helpContent
