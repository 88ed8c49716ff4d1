/*
 * Passes query strings, as a page's address would carry them, to parsePageQuery and checks the
 * options, the playtest flag or the UsageError that comes back. No game is started and no state is
 * shared, so the tests do not depend on their order. A bad value must throw with the parameter
 * named in the message, not fall back to a default.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/PageOptions.h"

using namespace rs;

TEST(PageOptions, ALinkGivesTheOptionsOfAPlaytest) {
    // %2D comes back as a hyphen, so values are unescaped, and utm_source, which sets nothing
    // here, is passed over without an error.
    const PageOptions p = parsePageQuery("?config=tuning/hard%2Dhits.json&seed=42&skip-to=polishing&utm_source=mail");
    EXPECT_EQ(p.options.config, "tuning/hard-hits.json");
    EXPECT_EQ(p.options.seed, 42u);
    EXPECT_EQ(p.options.skipTo, "polishing");
    EXPECT_TRUE(p.options.autoplay) << "skip-to has the bot play up to the stage";
    EXPECT_TRUE(p.playtest);
    EXPECT_EQ(parsePageQuery("?analytics=http%3A%2F%2F127.0.0.1%3A8090%2F").options.analyticsUrl,
              "http://127.0.0.1:8090/");

    // Autoplay makes the round a playtest, and so does a config, without turning autoplay on; a
    // seed or an analytics address does neither. One query comes without its question mark and
    // must be read all the same.
    const struct {
        const char* query;
        bool autoplay, playtest;
    } kinds[] = {
        {"", false, false},
        {"?seed=7", false, false},        // the player's own round, another seed
        {"?test&lang=en", false, false},  // the page's own parameters
        {"?autoplay", true, true},
        {"autoplay=1", true, true},
        {"?config=/rounds/a.json", false, true},
        {"?analytics=http%3A%2F%2F127.0.0.1%3A8090", false, false},  // sends its events, plays as the player
    };
    for (const auto& k : kinds) {
        const PageOptions q = parsePageQuery(k.query);
        EXPECT_EQ(q.options.autoplay, k.autoplay) << k.query;
        EXPECT_EQ(q.playtest, k.playtest) << k.query;
    }
}

TEST(PageOptions, AConfigFromAnotherSiteOrNotAPlainPathIsRefused) {
    const char* refused[] = {
        "https://example.com/scene.json",
        "http:scene.json",
        "//example.com/scene.json",
        "%2F%2Fexample.com%2Fscene.json",  // escaped, it is the same address
        "javascript:alert(1)",
        "data:application/json,{}",
        "blob:https://example.com/1",
        "/\\example.com/scene.json",
        "scene.json?x=1",
        "scene.json#top",
        "scene%2520.json",  // an escape the fetch would decode once more
        "tuning/",
        "a b.json",
    };
    for (const char* path : refused) {
        // This call gets the raw text, so a percent sign itself must be refused. Below, one
        // unescaping turns scene%2520.json into scene%20.json, which must still be refused.
        EXPECT_FALSE(isPlainSitePath(path)) << path;
        try {
            parsePageQuery(std::string("?config=") + path);
            ADD_FAILURE() << path << " was taken";
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("config must be a file of this site", 0), 0u) << e.what();
        }
    }
    for (const char* path : {"scene.json", "/playtests/hard.json", "../tuning/soft-1.json", "a/b/c_d.json"})
        EXPECT_TRUE(isPlainSitePath(path)) << path;
}

TEST(PageOptions, BadValuesAreOneMessageInTheAddressWords) {
    const struct {
        const char* query;
        const char* message;
    } cases[] = {
        {"?seed=abc", "seed needs a whole number, got \"abc\""},
        {"?seed", "seed needs a value, got an empty one"},
        {"?config=", "config needs a value, got an empty one"},
        {"?skip-to=finale", "skip-to needs drilling, freeing, polishing or setting, got \"finale\""},
        {"?seed=1&seed=2", "seed is given twice"},
        {"?analytics=javascript:alert(1)",
         "analytics needs http://HOST[:PORT][/PATH] or https://..., got \"javascript:alert(1)\""},
    };
    for (const auto& c : cases) {
        try {
            parsePageQuery(c.query);
            ADD_FAILURE() << c.query << " was taken";
        } catch (const UsageError& e) {
            // The whole message is compared, not just its start. A repeated seed is an error, so
            // neither of the two values quietly wins.
            EXPECT_EQ(std::string(e.what()), c.message) << c.query;
        }
    }
}
