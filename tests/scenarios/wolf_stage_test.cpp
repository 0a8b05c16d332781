// Wolves, the farmer and the ghost in the real stage, played through the headless game.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene_object.hpp"
#include "engine/tiled_loader.hpp"
#include "stage_rig.hpp"

namespace {

using nlohmann::json;
using stage_scenario::At;
using stage_scenario::End;
using stage_scenario::Play;

// Positions count as equal within a thousandth of a unit on both axes; z is not compared.
bool Same(const json& a, const json& b) {
    return std::abs(a["x"].get<double>() - b["x"].get<double>()) < 1e-3 &&
           std::abs(a["y"].get<double>() - b["y"].get<double>()) < 1e-3;
}

// The centre of the middle-left cell of a free block of cells (no obstacle, no tree) seven wide and
// five high on the farm, so that a walk of two units stays clear whatever the map's art.
engine::vec3 OpenGround() {
    auto map = engine::load_tiled_map(std::string(BARN_ASSET_DIR) + "/maps/farm.tmx");
    // A tile index of 0 or more in either layer blocks the cell; an empty cell gives a negative
    // one.
    auto blocked = [&](int x, int y) {
        for (const char* layer : {"Obstacles", "Trees"})
            if (map.layer(layer)->tile_at({x, y, 0}) >= 0) return true;
        return false;
    };
    // The limits keep the whole block on the map: rows y - 2 to y + 2 end at height - 1 at most,
    // and columns x to x + 6 at width - 3.
    for (int y = 2; y < map.height - 2; ++y)
        for (int x = 2; x < map.width - 8; ++x) {
            bool free = true;
            for (int dy = -2; dy <= 2 && free; ++dy)
                for (int dx = 0; dx < 7 && free; ++dx) free = !blocked(x + dx, y + dy);
            // Half a unit leads from a cell's corner to its centre: cell (4, 10) gives (4.5,
            // 10.5).
            if (free) return {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 0};
        }
    // ADD_FAILURE is used because an ASSERT needs a function that returns void. The test goes on
    // from the origin, already marked as failed.
    ADD_FAILURE() << "the farm has no open ground";
    return {};
}

}  // namespace

TEST(WolfStage, WolvesComeInOffTheFarmersSpotAndEachDropsAPooAtOnce) {
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        stage_scenario::Options o;
        o.wolves = 3;
        o.seed = seed;
        // End(0) is 0.75 s into the stage, before the clock's first tick, so the wolves are still
        // judged close to their arrival.
        scenario::Result r = Play("", End(0), o);
        ASSERT_EQ(r.status, 0);
        const json& stage = r.state["stage"];
        const json& farmerSpot = stage["wolfTrackSpotList"][0];
        EXPECT_TRUE(Same(stage["player"], farmerSpot));
        std::vector<json> wolves, poo;
        for (auto& w : stage["wolves"])
            if (w["inPlay"]) wolves.push_back(w);
        for (auto& p : stage["poo"])
            if (p["placed"]) poo.push_back(p);
        ASSERT_EQ(wolves.size(), 3u);
        ASSERT_EQ(poo.size(), 3u);
        // Wolves and poo are paired by their order in the two reported lists, so the first placed
        // poo must be the first wolf's. The size checks above keep poo[i] in range.
        for (size_t i = 0; i < wolves.size(); ++i) {
            const json& w = wolves[i];
            EXPECT_FALSE(Same(w, farmerSpot));
            EXPECT_TRUE(Same(w, poo[i])) << "the first poo falls where the wolf came in";
            EXPECT_EQ(w["Health"], w["MAX_HEALTH"]);
            EXPECT_EQ(w["Level"], 1);
            EXPECT_EQ(w["curTrackingMode"], 0);
            // The wait for the next poo lies in the half-open range from 15 up to, but not
            // including, 30.
            EXPECT_GE(w["pooTime"], 15);
            EXPECT_LT(w["pooTime"], 30);
        }
    }
}

TEST(WolfStage, AFarmerWhoStandsStillIsFoundAndTheStageIsLost) {
    stage_scenario::Options o;
    o.wolves = 3;
    scenario::Result r = Play("", End(240), o);  // wolves wander a while before one crosses his spot
    ASSERT_EQ(r.status, 0);
    auto results = r.of_kind("result");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["won"], false);
    // The one that found him was chasing him.
    bool chased = false;
    // Only a chase that began no later than the frame of the result counts; one that starts
    // afterwards does not explain the loss.
    for (auto& e : r.of_kind("wolf_mode"))
        if (e["frame"].get<int>() <= results[0]["frame"].get<int>() && e["mode"] == "PlayerTracking") chased = true;
    EXPECT_TRUE(chased);
    EXPECT_TRUE(r.state["stage"]["failed"]);
}

TEST(WolfStage, TheStickWalksTheFarmerTwoUnitsASecond) {
    engine::vec3 open = OpenGround();
    struct Case {
        const char* hold;
        float dx, dy;
        int facing;
    };
    // The diagonal case shows that the stick's direction is normalised: 2 / √2 = 1.414 on each
    // axis, so the farmer still covers 2 units and not 2.83.
    for (Case c : {Case{"1 0", 2, 0, 1}, Case{"1 -1", 1.414f, -1.414f, 3}}) {
        SCOPED_TRACE(c.hold);
        // A walk downwards starts one unit higher, so it runs from 1 above the middle row to about
        // 0.41 below it and stays inside the free block.
        float startY = c.dy < 0 ? open.y + 1 : open.y;
        std::string script = At(1) + " console teleport " + std::to_string(open.x) + " " + std::to_string(startY) +
                             "\n" + At(1.2) + " hold " + c.hold + "\n" + At(2.2) + " release\n";
        // The stick is held from At(1.2) to At(2.2), exactly one second, so the distance walked
        // equals the speed. The run goes on for 0.55 s after the release, so a farmer who kept
        // walking would miss the expected spot.
        scenario::Result r = Play(script, End(2.5));
        ASSERT_EQ(r.status, 0);
        const json& p = r.state["stage"]["player"];
        EXPECT_NEAR(p["x"].get<double>(), open.x + c.dx, 0.1);
        EXPECT_NEAR(p["y"].get<double>(), startY + c.dy, 0.1);
        EXPECT_EQ(p["playerDirIndex"], c.facing);
    }
}

TEST(WolfStage, AGhostSentFromTheConsoleWrecksTheHouse) {
    // The action is chosen before DoAction, and the ghost comes a second later, when the house
    // stands. No console gold is given, so the house is paid from what the stage itself provides.
    std::string script = At(1) + " tap SwitchActionBtn:2\n" + At(1) + " tap DoAction\n" + At(2) + " console ghost 0\n";
    scenario::Result r = Play(script, End(70));
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.logged("aa"));
    int placed = 0;
    for (auto& h : r.state["stage"]["houses"]) placed += h["placed"].get<bool>();
    EXPECT_EQ(placed, 0) << "the house was wrecked and went back to its pool";
}
