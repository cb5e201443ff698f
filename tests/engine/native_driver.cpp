// The driver's fill, type and dump against a screen with a text field and a text box.
#include <gtest/gtest.h>

#include "engine/native/TextInput.hpp"
#include "support/testSupport.hpp"

using namespace engine;

namespace {

class Form : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        name = native::newTextField(160, 100, 200, 30);
        name->setPlaceholder("Name");
        name->follow(viewPtr());
        comment = native::newTextBox(160, 200, 280, 100);
        comment->setPlaceholder("Feedback Comment");
        comment->follow(viewPtr());
    }
    void exit() override {
        name->removeSelf();
        comment->removeSelf();
    }
    std::shared_ptr<native::TextField> name;
    std::shared_ptr<native::TextBox> comment;
};

std::pair<int, std::string> runScript(const std::string& script) {
    auto r = testsupport::runDriver(
        {"--headless", "--seed", "1"},
        [](Engine& e, const host::Settings&) {
            e.scenes.registerScene("form", [] { return std::make_unique<Form>(); });
        },
        &script);
    return {r.status, r.out};
}

TEST(NativeDriver, FillTypeAndDumpKeepTheTextExactly) {
    auto [status, out] = runScript(
        "goto form\n"
        "dump\n"
        "fill \"Name\" \"Zoë \\\"Z\\\" 😀\"\n"
        "tap @160,200\n"
        "type \"line one\\nline two\"\n"
        "dump\n");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("field placeholder=\"Name\" x=60 y=85 w=200 h=30\n"
                       "box placeholder=\"Feedback Comment\" x=20 y=150 w=280 h=100\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("field \"Zoë \\\"Z\\\" 😀\" x=60 y=85 w=200 h=30\n"
                       "box \"line one\\nline two\" x=20 y=150 w=280 h=100 focus\n"),
              std::string::npos)
        << out;
}

// A NUL or a CR in a text, raw in the script or written \0 and \r, is kept in the input and
// written escaped by dump: the line is neither cut at the NUL nor split by the CR.
TEST(NativeDriver, NulAndCarriageReturnAreWrittenEscaped) {
    std::string script = "goto form\nfill \"Name\" \"a";
    script += '\0';
    script += "b\rc\\0d\\re\"\ndump\n";
    auto [status, out] = runScript(script);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("field \"a\\0b\\rc\\0d\\re\" x=60 y=85 w=200 h=30\n"
                       "box placeholder=\"Feedback Comment\""),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find('\0'), std::string::npos);
    EXPECT_EQ(out.find('\r'), std::string::npos);
}

TEST(NativeDriver, FillAndTypeWithoutATargetStopTheScript) {
    for (const char* script :
         {"goto form\nfill \"Email address\" \"x\"\n", "goto form\ntype \"x\"\n"}) {
        auto [status, out] = runScript(script);
        EXPECT_EQ(status, 2) << script;
    }
}

}  // namespace
