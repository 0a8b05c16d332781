// The headless advert service: answers as the script says, never inside show.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/scripted_ads.hpp"

namespace engine {
namespace {

TEST(ScriptedAds, AnAdvertIsAnsweredAsScriptedAndLaterThanItsRequest) {
    using Answer = ScriptedAdService::Answer;
    struct Case {
        const char* name;
        bool ready;
        Answer answer;
        bool second_request;  // another advert asked for while the first shows
        AdResult result;
        double answered_after;  // real seconds
    };
    const Case cases[] = {
        {"finished after five seconds", true, Answer::finished, false, AdResult::finished, 5},
        {"skipped", true, Answer::skipped, false, AdResult::skipped, 5},
        {"failed at once", true, Answer::failed, false, AdResult::failed, 0},
        {"not ready: fails", false, Answer::finished, false, AdResult::failed, 0},
        {"one at a time", true, Answer::finished, true, AdResult::finished, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAdService ads;
        ads.set_ready(c.ready);
        ads.set_answer(c.answer);
        double now = 10;
        // Gives the service its clock before the request, so the five seconds count from 10.
        ads.update(now);
        std::optional<AdResult> result, second;
        double answered_at = -1;
        ads.show("rewardedVideo", [&](AdResult r) {
            result = r;
            answered_at = now;
        });
        // Asked for while the first is still showing; it must fail without disturbing the first
        // answer.
        if (c.second_request) ads.show("rewardedVideo", [&](AdResult r) { second = r; });
        EXPECT_FALSE(result) << "never inside show";
        // Steps at 60 frames a second and gives up after 600 of them, ten seconds, twice the
        // longest expected wait.
        for (int frame = 1; frame <= 600 && !result; ++frame) ads.update(now = 10 + frame / 60.0);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, c.result);
        // An answer falls on an update, so it may come up to a frame late: the advert that fails
        // at once is answered by the first update, 1/60 of a second on. The extra 1e-9 absorbs
        // rounding.
        EXPECT_NEAR(answered_at - 10, c.answered_after, 1.0 / 60 + 1e-9);
        if (c.second_request) { EXPECT_EQ(second, AdResult::failed); }
        EXPECT_FALSE(ads.showing());
    }
}

}  // namespace
}  // namespace engine
