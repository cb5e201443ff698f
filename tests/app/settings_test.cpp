// The app's addresses: https defaults, taken over by `--set KEY=VALUE`, unknown keys logged.
#include "app/settings.hpp"

#include <gtest/gtest.h>

#include "engine/core/Log.hpp"

// Reads the defaults of a plain Settings object first, then passes readSettings seven keys that
// take effect and one that differs from backendBaseUrl only in case. A log sink that collects
// lines is in place around that one call, so the log can be compared whole at the end.
TEST(Settings, DefaultsAreHttpsAndEveryKeyCanBeSet) {
    app::Settings d;
    for (const std::string* url : {&d.backendBaseUrl, &d.trustWebsite, &d.trustSocialPage,
                                   &d.membershipFormUrl, &d.membershipPageUrl})
        EXPECT_EQ(url->rfind("https://", 0), 0u) << *url;
    EXPECT_EQ(d.backendBaseUrl.substr(d.backendBaseUrl.size() - 6), "tovik/");
    EXPECT_EQ(d.reachabilityHost.find('/'), std::string::npos) << "a host name only";

    std::vector<std::string> log;
    auto old = engine::core::setLogSink([&](const std::string& l) { log.push_back(l); });
    auto s = app::readSettings({{"backendBaseUrl", "http://127.0.0.1:9/tovik/"},
                                {"reachabilityHost", "127.0.0.1"},
                                {"trustWebsite", "http://127.0.0.1:9/"},
                                {"trustSocialPage", "a"},
                                {"membershipFormUrl", "b"},
                                {"membershipPageUrl", "c"},
                                {"designerDomain", "d"},
                                {"backendBaseURL", "typo"}});
    // Put back before the checks, because the collecting sink refers to the local log vector.
    engine::core::setLogSink(std::move(old));
    EXPECT_EQ(s.backendBaseUrl, "http://127.0.0.1:9/tovik/");
    EXPECT_EQ(s.reachabilityHost, "127.0.0.1");
    EXPECT_EQ(s.trustWebsite, "http://127.0.0.1:9/");
    // Joined so that one comparison covers four fields: two swapped values would give "bacd", say,
    // in place of "abcd".
    EXPECT_EQ(s.trustSocialPage + s.membershipFormUrl + s.membershipPageUrl + s.designerDomain,
              "abcd");
    EXPECT_EQ(log,
              std::vector<std::string>{"settings: unknown setting \"backendBaseURL\" ignored"});
}
