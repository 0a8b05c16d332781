// Playing a stage with fingers as a phone (or a desktop's touch screen) sends them: SDL's touch
// events through the window's input mapper into the real game. One finger walks with the joystick
// while a second one picks an action and presses the action button; a touch's copy as a mouse
// click presses nothing.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "actors/JoyStickController.hpp"
#include "app/GameSetup.hpp"
#include "app/Options.hpp"
#include "app/RunSession.hpp"
#include "app/StateReport.hpp"
#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "present/InputMapper.hpp"

namespace {

constexpr int kWidth = 1600, kHeight = 900;  // a window larger than the canvas: fingers go through the letterbox
constexpr double kFrame = 1.0 / 60;

const char* kToStage =
    "3.5 tap ChangeLanguage:ENGLISH\n4.0 tap OpenAdverPage\n4.5 tap StartGame\n5.0 tap TutorialNextPage\n"
    "5.5 tap TutorialNextPage\n6.0 tap TutorialNextPage\n6.5 tap TutorialNextPage\n7.0 tap TutorialStart\n"
    "7.5 tap StartGame\n";

class TouchPlay : public ::testing::Test {
protected:
    // Starts the game; the script's taps (a player's, through the engine) lead the way.
    void start(const char* script) {
        script_ = std::filesystem::temp_directory_path() / ("barnguard-touch-" + std::to_string(getpid()) + ".script");
        std::ofstream(script_) << script;
        options_ =
            app::parse_options({"--headless", "--settings", ":memory:", "--seed", "1", "--script", script_.string()});
        session_ = std::make_unique<app::RunSession>(options_);
        app::setup_world(world(), options_, app::executable_path(nullptr));
        mapper_.set_window_size(kWidth, kHeight);
    }
    void TearDown() override {
        session_.reset();
        std::filesystem::remove(script_);
    }
    engine::World& world() { return session_->world(); }

    // Runs frames until the real time reaches t, sending the events due before each frame.
    void run_until(double t) {
        while (now_ < t - 1e-9) {
            if (auto* script = session_->script()) script->before_frame(now_);
            mapper_.update(world().input());
            world().frame(kFrame);
            now_ += kFrame;
        }
    }

    // The window point at the centre of a shown widget, as a fraction of the window (SDL's fingers).
    SDL_FPoint centre_of(const std::string& name) {
        engine::SceneObject* obj = world().find(name);
        EXPECT_TRUE(obj && obj->active()) << name;
        auto* w = obj ? obj->get_component<engine::Widget>() : nullptr;
        if (!w) return {};
        engine::vec2 c = w->screen_rect().center();
        float scale = std::min(kWidth / 1280.0f, kHeight / 720.0f);
        float left = (kWidth - 1280 * scale) / 2, top = (kHeight - 720 * scale) / 2;
        return {(left + c.x * scale) / kWidth, (top + (720 - c.y) * scale) / kHeight};
    }

    void finger(Uint32 type, SDL_FingerID id, SDL_FPoint at) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = at.x;
        e.tfinger.y = at.y;
        mapper_.handle(e, world().input());
    }
    // What SDL sends for a touch when it also plays it as the mouse.
    void touch_as_mouse(Uint32 type, SDL_FPoint at) {
        SDL_Event e{};
        e.type = type;
        e.button.which = SDL_TOUCH_MOUSEID;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(at.x * kWidth);
        e.button.y = static_cast<int>(at.y * kHeight);
        mapper_.handle(e, world().input());
    }
    void tap(SDL_FingerID id, const std::string& name) {
        SDL_FPoint at = centre_of(name);
        finger(SDL_FINGERDOWN, id, at);
        touch_as_mouse(SDL_MOUSEBUTTONDOWN, at);
        run_until(now_ + 3 * kFrame);
        finger(SDL_FINGERUP, id, at);
        touch_as_mouse(SDL_MOUSEBUTTONUP, at);
        run_until(now_ + kFrame);
    }

    nlohmann::json state() { return app::state_report(world()); }

    std::filesystem::path script_;
    app::Options options_;
    std::unique_ptr<app::RunSession> session_;
    present::InputMapper mapper_;
    double now_ = 0;
};

TEST_F(TouchPlay, OneFingerWalksWhileAnotherActs) {
    start(kToStage);
    run_until(12);
    ASSERT_EQ(world().scenes().active_name(), "InGame");
    auto start = state()["stage"]["player"];
    const int gold = std::stoi(state()["hud"]["GoldText"]["text"].get<std::string>());

    // The first finger presses the joystick and drags it down.
    SDL_FPoint pad = centre_of("JoyStick");
    finger(SDL_FINGERDOWN, 11, pad);
    for (int i = 1; i <= 10; ++i) {
        finger(SDL_FINGERMOTION, 11, {pad.x, pad.y + 0.01f * i});
        run_until(now_ + kFrame);
    }
    // While it holds, a second finger picks the trap and builds one; a third lands on the held pad.
    tap(22, "ActionSlot:0");
    tap(33, "ActionMain");
    finger(SDL_FINGERDOWN, 44, pad);
    run_until(now_ + 0.1);
    finger(SDL_FINGERUP, 44, pad);
    run_until(now_ + 0.3);

    auto* stick = world().find("JoyStick")->get_component<JoyStickController>();
    ASSERT_NE(stick, nullptr);
    EXPECT_TRUE(stick->moveFlag) << "the other fingers left the first one's joystick alone";
    auto walking = state();
    EXPECT_LT(walking["stage"]["player"]["y"].get<double>(), start["y"].get<double>() - 1) << "the farmer walked down";
    EXPECT_NEAR(walking["stage"]["player"]["x"].get<double>(), start["x"].get<double>(), 0.2);
    EXPECT_EQ(walking["hud"]["crrActiveAction"], "Trap");
    EXPECT_EQ(walking["stage"]["traps"][0]["placed"], true) << "the action button built a trap";
    EXPECT_EQ(std::stoi(walking["hud"]["GoldText"]["text"].get<std::string>()), gold - 30);

    // The first finger lifts: the farmer stops.
    finger(SDL_FINGERUP, 11, {pad.x, pad.y + 0.1f});
    run_until(now_ + 2 * kFrame);
    EXPECT_FALSE(stick->moveFlag);
    double stopped = state()["stage"]["player"]["y"].get<double>();
    run_until(now_ + 0.3);
    EXPECT_NEAR(state()["stage"]["player"]["y"].get<double>(), stopped, 1e-3);
}

TEST_F(TouchPlay, ATouchIsNotAlsoAClick) {
    start("# fingers only\n");
    run_until(3.5);
    // The language buttons: a touch's mouse copy alone presses nothing, the finger chooses.
    SDL_FPoint english = centre_of("ChangeLanguage:ENGLISH");
    touch_as_mouse(SDL_MOUSEBUTTONDOWN, english);
    touch_as_mouse(SDL_MOUSEBUTTONUP, english);
    run_until(now_ + 0.2);
    EXPECT_FALSE(world().settings().has("Language"));
    tap(5, "ChangeLanguage:ENGLISH");
    run_until(now_ + 0.2);
    EXPECT_EQ(world().settings().get_text("Language"), "ENGLISH");
}

}  // namespace
