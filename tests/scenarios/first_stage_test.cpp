// A new player's first stage on the game's own data: one who taps into stage 101 and only looks
// around is not caught in his first half minute.
#include <gtest/gtest.h>

#include <string>

#include "stage_rig.hpp"

namespace {

using stage_scenario::End;

TEST(FirstStage, AFarmerWhoStandsStillLastsTheFirstHalfMinute) {
    // A few fixed seeds; with the two wolves the stage once sent, seed 9 was caught 8 seconds in.
    for (int seed : {3, 4, 9}) {
        const scenario::Result r = scenario::run(
            shell_stage::kLobby, {"--set", "IS_FIRST=1", "--set", "Language=ENGLISH", "--set", "STAGE=101", "--seed",
                                  std::to_string(seed), "--seconds", std::to_string(End(30))});
        ASSERT_EQ(r.status, 0) << "seed " << seed;
        EXPECT_TRUE(r.of_kind("result").empty()) << "seed " << seed << ": the stage ended within 30 s";
        EXPECT_EQ(r.state["stage"].value("failed", true), false) << "seed " << seed;
        EXPECT_GE(r.state["stage"].value("playTime", 0), 30) << "seed " << seed;
    }
}

}  // namespace
