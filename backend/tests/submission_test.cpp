// What the endpoints take and refuse, the CSV the trust's staff read, and the rate per address.
#include "submission.hpp"

#include <gtest/gtest.h>

#include "rateLimit.hpp"
#include "stores.hpp"

using namespace backend;

TEST(Submission, DecodesEveryValueExactlyAsTyped) {
    // The query has to be split into fields before it is decoded: %26 becomes & and %3D becomes =,
    // and decoding first would cut the message off after its "a" and turn the rest into another
    // field.
    auto p = parseQuery(Kind::feedback,
                        "name=Ann%20Lee&email=ann%40example.org&message=a%26b%3Dc%3F%23%0A"
                        "%C3%A9%E2%9C%93%2B");
    // A result carries either a submission or a reason. The check must be an ASSERT, as the lines
    // after it read through the submission.
    ASSERT_TRUE(p.submission) << p.reason;
    EXPECT_EQ(p.submission->name, "Ann Lee");
    EXPECT_EQ(p.submission->email, "ann@example.org");
    EXPECT_EQ(p.submission->message, "a&b=c?#\n\xC3\xA9\xE2\x9C\x93+");

    // A value exactly as long as its bound is taken; one more is refused (RefusesWithAReason).
    auto longest =
        parseQuery(Kind::membership, "name=" + std::string(maxName, 'x') + "&email=a%40b.co");
    ASSERT_TRUE(longest.submission) << longest.reason;
    EXPECT_EQ(longest.submission->name.size(), maxName);

    // Each %20 becomes a space and the three are kept untrimmed; only a name of no characters
    // counts as missing.
    auto spaces = parseQuery(Kind::membership, "name=%20%20%20&email=a%40b.co");
    ASSERT_TRUE(spaces.submission) << "a name of spaces is filled in";
    EXPECT_EQ(spaces.submission->name, "   ");
}

TEST(Submission, RefusesWithAReason) {
    const std::string longName(maxName + 1, 'x');
    // The reasons also fix the order of the checks: an empty query lacks everything, yet it is the
    // name that is reported. In the UTF-8 case, C3 opens a two-byte character that 28 cannot
    // complete. In "A%0Ann" the escape is %0A, a line break, which a name may not hold although a
    // message may.
    struct Case {
        Kind kind;
        std::string query, reason;
    } cases[] = {
        {Kind::membership, "", "name missing"},
        {Kind::membership, "name=&email=a%40b.co", "name missing"},
        {Kind::membership, "name=Ann", "email missing"},
        {Kind::feedback, "name=Ann&email=a%40b.co", "message missing"},
        {Kind::membership, "name=Ann&email=nobody", "email not valid"},
        {Kind::membership, "name=Ann&email=a%40b.c", "email not valid"},
        {Kind::membership, "name=" + longName + "&email=a%40b.co", "name too long"},
        {Kind::membership, "name=Ann&name=Bob&email=a%40b.co", "repeated field name"},
        {Kind::membership, "name=Ann&email=a%40b.co&admin=1", "unknown field admin"},
        {Kind::membership, "name=Ann&email", "malformed query"},
        {Kind::membership, "name=%C3%28&email=a%40b.co", "name is not UTF-8"},
        {Kind::membership, "name=A%zzn&email=a%40b.co", "malformed percent-encoding in name"},
        {Kind::membership, "name=Ann&email=a%40b.co%4", "malformed percent-encoding in email"},
        {Kind::membership, "na%Me=Ann&email=a%40b.co",
         "malformed percent-encoding in a field name"},
        {Kind::membership, "name=A%0Ann&email=a%40b.co", "name holds a control character"},
        {Kind::feedback, "name=Ann&email=a%40b.co&message=x%00y",
         "message holds a control character"},
    };
    for (const auto& c : cases) {
        auto p = parseQuery(c.kind, c.query);
        EXPECT_FALSE(p.submission) << c.query;
        // The text is compared in full because the server sends it to the client as the body of
        // its 400 answer.
        EXPECT_EQ(p.reason, c.reason) << c.query;
    }
    // A value far over its bound is refused before it is decoded.
    std::string huge(maxMessage * 4, 'a');
    EXPECT_EQ(parseQuery(Kind::feedback, "name=A&email=a%40b.co&message=" + huge).reason,
              "message too long");
}

TEST(Submission, EmailRuleIsTheAppsOwn) {
    for (const char* good : {"a@b.co", "first.last+tag@mail.example.org", "x a@b.co y"})
        EXPECT_TRUE(holdsAddress(good)) << good;
    for (const char* bad : {"", "@b.co", "a@.co", "a@b", "a@b.c", "a b@c d.ef"})
        EXPECT_FALSE(holdsAddress(bad)) << bad;
}

TEST(Csv, QuotesAndDisarmsFormulas) {
    std::vector<Stored> rows = {
        {1,
         {Kind::feedback, "Ann, \"Nan\"", "a@b.co", "line one\nline two", "2026-01-01T00:00:00Z"}},
        {2, {Kind::membership, "=HYPERLINK(\"x\")", "-a@b.co", "", "2026-01-01T00:00:01Z"}},
    };
    // A field with a comma, a quote or a line break is put in quotes and its own quotes are
    // doubled. One that starts with = or - gets an apostrophe in front, so that a spreadsheet
    // shows it as text and does not run it. Records end in CR LF, while the line break inside a
    // message stays a plain LF.
    EXPECT_EQ(
        toCsv(rows),
        "id,kind,received_at,name,email,message\r\n"
        "1,feedback,2026-01-01T00:00:00Z,\"Ann, \"\"Nan\"\"\",a@b.co,\"line one\nline two\"\r\n"
        "2,membership,2026-01-01T00:00:01Z,\"'=HYPERLINK(\"\"x\"\")\",'-a@b.co,\r\n");
}

TEST(RateLimit, AllowsABurstThenRefillsAtItsRate) {
    RateLimit limit(60, 3);  // one a second, three at once
    // The clock is passed in, so the test moves time by adding to t and never sleeps.
    auto t = RateLimit::Clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.allow("10.0.0.1", t));
    EXPECT_FALSE(limit.allow("10.0.0.1", t));
    EXPECT_TRUE(limit.allow("10.0.0.2", t)) << "another address has its own bucket";
    double wait = 0;
    EXPECT_FALSE(limit.allow("10.0.0.1", t + std::chrono::milliseconds(500), &wait));
    EXPECT_NEAR(wait, 0.5, 0.01) << "half a token is there; the other half comes in 0.5 s";
    // A refusal costs nothing: the empty bucket has gained 1.6 tokens since t. One is taken and
    // 0.6 stay, which 100 ms later have grown to only 0.7, short of the whole token a request
    // needs.
    EXPECT_TRUE(limit.allow("10.0.0.1", t + std::chrono::milliseconds(1600)));
    EXPECT_FALSE(limit.allow("10.0.0.1", t + std::chrono::milliseconds(1700)));
}

TEST(RateLimit, AQuietSpellRefillsNoMoreThanTheBurst) {
    RateLimit limit(60, 3);
    auto t = RateLimit::Clock::now();
    // The bucket is emptied first, so the three requests allowed later can only come from the
    // refill.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.allow("10.0.0.1", t));
    // Fifty seconds at one a second would be fifty requests; the bucket holds three.
    auto later = t + std::chrono::seconds(50);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.allow("10.0.0.1", later));
    EXPECT_FALSE(limit.allow("10.0.0.1", later));
}
