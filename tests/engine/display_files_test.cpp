// The display finds images and fonts only through the lookups it is handed.
#include <gtest/gtest.h>

#include "engine/display/Display.hpp"
#include "engine/display/Files.hpp"

namespace display = engine::display;

TEST(DisplayFiles, AnImageIsSizedThroughTheLookupHandedIn) {
    const display::Files saved = display::files();
    std::vector<std::string> asked;
    display::setFiles(
        {.imageSize = [&](const std::string& path) -> std::optional<std::pair<int, int>> {
             asked.push_back(path);
             if (path == "images/none.png") return std::nullopt;
             return std::pair{40, 30};
         },
         .fontPath = saved.fontPath});
    auto known = display::newImage(nullptr, "images/menu.png");
    auto missing = display::newImage(nullptr, "images/none.png");
    display::setFiles(saved);

    // The name goes to the lookup as the app wrote it; where the file lies is not the display's.
    EXPECT_EQ(asked, (std::vector<std::string>{"images/menu.png", "images/none.png"}));
    EXPECT_EQ(known->width(), 40);
    EXPECT_EQ(known->height(), 30);
    EXPECT_EQ(missing->width(), 0);
}
