// The HUD as the player finds it on a 16:9 screen, through the headless game: the buttons of every
// pop-up panel lie on the panel's board (clear of its frame) and apart from each other, nothing of a
// panel sticks out of it but its title ribbon, and the action bar, the level chooser and the key
// seller stay on the screen without covering each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage_rig.hpp"

namespace {

using nlohmann::json;
using stage_scenario::At;
using stage_scenario::End;
using stage_scenario::Play;

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool inside(const Rect& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
    bool overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    Rect inset(float dx, float dy) const { return {x0 + dx, y0 + dy, x1 - dx, y1 - dy}; }
};

std::ostream& operator<<(std::ostream& o, const Rect& r) {
    return o << "[" << r.x0 << ", " << r.y0 << " .. " << r.x1 << ", " << r.y1 << "]";
}

// The shown widgets of a run, by path.
struct Shown {
    std::vector<std::pair<std::string, Rect>> widgets;

    explicit Shown(const scenario::Result& r) {
        for (const json& w : r.state["widgets"]) {
            if (!w["visible"].get<bool>()) continue;
            const auto& v = w["rect"];
            const float x = v[0], y = v[1], wd = v[2], h = v[3];
            widgets.push_back({w["path"], {x, y, x + wd, y + h}});
        }
    }
    // The rect of the shown widget whose path ends with `end`; fails the test when there is none.
    Rect at(const std::string& end) const {
        for (auto& [path, rect] : widgets)
            if (path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0) return rect;
        ADD_FAILURE() << end << " is not shown";
        return {};
    }
};

// Every listed button on the board, apart from the others; the rest of the panel inside it.
void CheckPanel(const scenario::Result& r, const std::string& panel, const std::vector<std::string>& buttons) {
    SCOPED_TRACE(panel);
    ASSERT_EQ(r.status, 0);
    const Shown shown(r);
    const std::string board = "InGameUI/" + panel + "/Panel";
    const Rect frame = shown.at(board);
    // The wooden frame is about 7 % of the panel's height and 5 % of its width.
    const Rect inner = frame.inset(0.05f * (frame.x1 - frame.x0), 0.07f * (frame.y1 - frame.y0));
    std::vector<Rect> rects;
    for (const std::string& b : buttons) {
        rects.push_back(shown.at(board + "/" + b));
        EXPECT_TRUE(rects.back().inside(inner)) << b << " " << rects.back() << " on the board " << inner;
    }
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].overlaps(rects[j])) << buttons[i] << " covers " << buttons[j];
    for (auto& [path, rect] : shown.widgets) {
        if (path.rfind(board + "/", 0) != 0) continue;
        if (path.find("Caption") != std::string::npos || path.find("/Title") != std::string::npos) continue;
        EXPECT_TRUE(rect.inside(frame)) << path << " " << rect << " sticks out of " << frame;
    }
}

// Where a switched-on roulette box stands in this seed's run.
std::string ToFirstBox() {
    scenario::Result look = Play("", End(0.2));
    for (auto& box : look.state["stage"]["roulettes"])
        if (box["active"])
            return " console teleport " + std::to_string(box["x"].get<double>()) + " " +
                   std::to_string(box["y"].get<double>()) + "\n";
    ADD_FAILURE() << "no roulette box is on";
    return "\n";
}

TEST(HudLayout, PopUpPanelsKeepTheirButtonsOnTheBoard) {
    const std::string key =
        At(1) + " console gold 20000\n" + At(1.2) + " tap BuyFinalKey\n" + At(1.4) + " console teleport goal\n";
    CheckPanel(Play(key, End(5)), "GameResultPanel", {"WinImage/ShowAD:4", "GoLobby"});

    stage_scenario::Options shortStage;
    shortStage.templates = [](json& t) { t["stage"]["MAX_PLAYTIME"] = 3; };
    CheckPanel(Play("", End(6), shortStage), "GameResultPanel", {"GoLobby"});
    stage_scenario::Options wolves;
    wolves.wolves = 3;  // they find a farmer who stands still
    CheckPanel(Play("", End(150), wolves), "GameResultPanel",
               {"LoseImage/ShowAD:2", "LoseImage/ReviveWithMoney", "GoLobby"});

    stage_scenario::Options lastMinute;
    lastMinute.templates = [](json& t) { t["stage"]["MAX_PLAYTIME"] = 61; };
    CheckPanel(Play("", End(3), lastMinute), "doubleTimePanel", {"ShowAD:1", "CloseDoubleTimeUI"});

    const std::string box = At(1) + ToFirstBox();
    CheckPanel(Play(box, End(2)), "RouletteAdPanel", {"ShowAD:3", "CloseRouletteAdPanel"});
    CheckPanel(Play(box + At(2) + " tap ShowAD:3\n", End(9)), "roulettePanel", {"Roll"});
}

TEST(HudLayout, TheActionBarAndTheKeySellerStayOnScreenApart) {
    // House as the main action shows the level chooser; 10000 gold shows the key seller.
    scenario::Result r = Play(At(1) + " console gold 15000\n" + At(1.2) + " tap SwitchActionBtn:2\n", End(2));
    ASSERT_EQ(r.status, 0);
    const Shown shown(r);
    const std::vector<std::string> buttons = {"SwitchActionBtn:0",
                                              "SwitchActionBtn:1",
                                              "SwitchActionBtn:2",
                                              "DoAction",
                                              "SetBuildingLevel:1",
                                              "SetBuildingLevel:2",
                                              "SetBuildingLevel:3",
                                              "SetBuildingLevel:4",
                                              "BuyFinalKey",
                                              "InGameUI/OpenSetting",
                                              "JoyStick"};
    const Rect screen = Rect{0, 0, 1280, 720}.inset(8, 8);
    std::vector<Rect> rects;
    for (const std::string& b : buttons) {
        rects.push_back(shown.at(b));
        EXPECT_TRUE(rects.back().inside(screen)) << b << " " << rects.back();
    }
    rects.push_back(shown.at("InGameUI/TopBar"));
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].overlaps(rects[j]))
                << (i < buttons.size() ? buttons[i] : "TopBar") << " covers "
                << (j < buttons.size() ? buttons[j] : "TopBar") << ": " << rects[i] << " " << rects[j];
}

}  // namespace
