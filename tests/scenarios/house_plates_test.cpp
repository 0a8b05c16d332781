// Houses put up on top of one another, played through the headless game: every house's number
// plate stays readable (no plate covers another), and a house put up alone keeps its plate at its
// front.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stage_rig.hpp"

namespace {

using stage_scenario::At;
using stage_scenario::End;
using stage_scenario::Play;

struct Plate {
    std::string text;
    float x0, y0, x1, y1;
};

// The shown number plates' labels (world units).
std::vector<Plate> Plates(const scenario::Result& r) {
    std::vector<Plate> out;
    for (const auto& w : r.state["widgets"]) {
        const std::string path = w["path"];
        if (!w["visible"].get<bool>() || path.find("NumberPlate/NumberText") == std::string::npos) continue;
        const float x = w["rect"][0], y = w["rect"][1], wd = w["rect"][2], h = w["rect"][3];
        out.push_back({w["text"], x, y, x + wd, y + h});
    }
    return out;
}

TEST(HousePlates, HousesPutUpOnOneSpotShowEveryNumber) {
    std::string script = At(1) + " console gold 5000\n" + At(1) + " tap SwitchActionBtn:2\n";
    for (int i = 0; i < 4; ++i) script += At(1.1 + 0.1 * i) + " tap DoAction\n";
    scenario::Result r = Play(script, End(2));
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.state["scene"], "InGame");
    const std::vector<Plate> plates = Plates(r);
    ASSERT_EQ(plates.size(), 4u) << "four chick houses stand";
    std::vector<std::string> numbers;
    for (size_t i = 0; i < plates.size(); ++i) {
        numbers.push_back(plates[i].text);
        for (size_t j = i + 1; j < plates.size(); ++j) {
            const Plate &a = plates[i], &b = plates[j];
            const bool overlap = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
            EXPECT_FALSE(overlap) << "plate " << a.text << " covers plate " << b.text;
        }
    }
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4"}));

    // One house alone: its plate under its middle, as it hangs on the house.
    scenario::Result one = Play(At(1) + " tap SwitchActionBtn:2\n" + At(1.1) + " tap DoAction\n", End(2));
    const std::vector<Plate> lone = Plates(one);
    ASSERT_EQ(lone.size(), 1u);
    const auto& houses = one.state["stage"]["houses"];
    for (const auto& h : houses)
        if (h["placed"].get<bool>()) {
            EXPECT_NEAR((lone[0].x0 + lone[0].x1) / 2, h["x"].get<float>(), 1e-3f);
            EXPECT_LT(lone[0].y1, h["y"].get<float>()) << "at the house's front, below its middle";
        }
}

}  // namespace
