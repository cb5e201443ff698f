// What the page's screen-reader mirror is handed: every node with its role, texts, states,
// range, actions and place in CSS pixels, in reading order; texts that would break the page's
// reader (quotes, line breaks, bytes that are not UTF-8) arrive whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/host/web/Mirror.hpp"

using namespace engine;
using namespace engine::host::web;
using engine::semantics::Action;
using engine::semantics::Role;

TEST(WebMirror, TheTreeArrivesWholeInReadingOrder) {
    semantics::Tree tree;
    tree.screenKey = "wellbeing";
    semantics::Node title{.id = 3, .role = Role::heading, .name = "My Wellbeing"};
    title.headingLevel = 1;
    title.bounds = {10, 20, 110, 44};
    semantics::Node mood{.id = 7, .role = Role::slider, .name = "Mood", .value = "Sad"};
    mood.minimum = 0;
    mood.maximum = 2;
    mood.current = 2;
    mood.actions = {Action::increase, Action::decrease, Action::setValue};
    mood.bounds = {0, 100, 320, 180};
    semantics::Node alert{.id = 9,
                          .role = Role::alertDialog,
                          .name = "Saved",
                          .description = "Your mood \"today\"\nhas been saved"};
    semantics::Node ok{.id = 10, .role = Role::button, .name = std::string("OK \xff!")};
    ok.actions = {Action::press};
    semantics::Node repeat{.id = 12, .role = Role::toggle, .name = "Repeat"};
    repeat.checked = false;
    repeat.disabled = true;
    tree.nodes = {title, mood, alert, ok, repeat};

    // Twice the content's size, as a page at two CSS pixels a unit.
    auto json = mirrorJson(tree, 7, [](const display::Bounds& b) {
        return std::array<float, 4>{b.xMin * 2, b.yMin * 2, b.width() * 2, b.height() * 2};
    });
    auto page = nlohmann::json::parse(json);  // throws, and fails, on anything malformed

    EXPECT_EQ(page["screen"], "wellbeing");
    EXPECT_EQ(page["focused"], 7);
    const auto& nodes = page["nodes"];
    ASSERT_EQ(nodes.size(), 5u);
    std::vector<std::string> roles;
    for (const auto& n : nodes) roles.push_back(n["role"]);
    EXPECT_EQ(roles,
              (std::vector<std::string>{"heading", "slider", "alertDialog", "button", "toggle"}));

    EXPECT_EQ(nodes[0]["level"], 1);
    EXPECT_EQ(nodes[0]["x"], 20);
    EXPECT_EQ(nodes[0]["y"], 40);
    EXPECT_EQ(nodes[0]["w"], 200);
    EXPECT_EQ(nodes[0]["h"], 48);
    EXPECT_FALSE(nodes[0].contains("checked"));

    EXPECT_EQ(nodes[1]["value"], "Sad");
    EXPECT_EQ(nodes[1]["min"], 0);
    EXPECT_EQ(nodes[1]["max"], 2);
    EXPECT_EQ(nodes[1]["now"], 2);
    EXPECT_EQ(nodes[1]["actions"], (nlohmann::json::array({"increase", "decrease", "setValue"})));

    EXPECT_EQ(nodes[2]["description"], "Your mood \"today\"\nhas been saved");
    // A byte that is no UTF-8 is replaced; the rest of the name is kept.
    EXPECT_EQ(nodes[3]["name"], "OK \xef\xbf\xbd!");
    EXPECT_EQ(nodes[3]["id"], 10);

    // A toggle that is off says so; one that cannot be pressed now says that too.
    EXPECT_EQ(nodes[4]["checked"], false);
    EXPECT_EQ(nodes[4]["disabled"], true);
}
