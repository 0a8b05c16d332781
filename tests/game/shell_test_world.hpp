#pragma once
// A running front end for the shell's tests: a world with the game's scenes, booted into "Boot",
// driven frame by frame at 60 frames a second, with taps routed like a player's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/resources.hpp"
#include "engine/scene_object.hpp"
#include "engine/scripted_ads.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "scenes/Scenes.hpp"
#include "shell/MainController.hpp"

namespace shell_test {

inline constexpr double kFrame = 1.0 / 60.0;

// A folder of asset files for one test, removed afterwards.
class TempAssets {
public:
    TempAssets() {
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("barn_shell_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::create_directories(root_);
    }
    ~TempAssets() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    std::string root() const { return root_.string(); }
    void write(const std::string& relative, const std::string& text) const {
        auto p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // A silent 16-bit mono PCM clip of `seconds`.
    void write_wav(const std::string& relative, double seconds) const {
        const uint32_t rate = 8000, bytes = static_cast<uint32_t>(seconds * rate * 2);
        std::string w = "RIFF";
        auto u32 = [&](uint32_t v) { w.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { w.append(reinterpret_cast<const char*>(&v), 2); };
        u32(36 + bytes);
        w += "WAVEfmt ";
        u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
        w += "data";
        u32(bytes);
        w.append(bytes, '\0');
        write(relative, w);
    }
    // Copies a file of the game's own assets.
    void copy_game_asset(const std::string& relative) const {
        auto p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::copy_file(std::filesystem::path(BARN_ASSET_DIR) / relative, p,
                                   std::filesystem::copy_options::overwrite_existing);
    }

private:
    std::filesystem::path root_;
};

class ShellWorld {
public:
    explicit ShellWorld(std::unique_ptr<engine::SettingsStore> store = nullptr) {
        world.log().capture(true);
        if (store) world.set_settings(std::move(store));
        world.events().set_sink([this](std::string_view kind, const nlohmann::json& fields) {
            events.push_back({std::string(kind), fields});
        });
        scenes::register_all(world);
    }
    void use_assets(const std::vector<std::string>& roots) {
        world.set_resources(std::make_unique<engine::Resources>(roots));
    }
    void boot() { world.switch_scene_now("Boot"); }

    void frame() { world.frame(kFrame); }
    void run(double seconds) {
        for (int n = static_cast<int>(seconds * 60 + 0.5); n > 0; --n) frame();
    }
    // Runs frames until `done` holds, at most `seconds`; false if it never did.
    template <class F>
    bool run_until(F done, double seconds = 10) {
        for (int n = static_cast<int>(seconds * 60); n > 0; --n) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    MainController& ctr() {
        engine::SceneObject* ui = world.find("MainUI");
        if (!ui) throw std::runtime_error("no MainUI");
        return *ui->get_component<MainController>();
    }
    engine::ScriptedAdService& ads() { return dynamic_cast<engine::ScriptedAdService&>(world.ads()); }
    engine::SettingsStore& store() { return world.settings(); }

    // True when an object of this name or path is shown.
    bool shown(const std::string& name) const { return world.find(name) != nullptr; }
    // Presses and releases at the centre of a shown widget, as a finger does, and runs the frame.
    void tap(const std::string& name) {
        engine::SceneObject* obj = world.find(name);
        ASSERT_NE(obj, nullptr) << name << " is not shown";
        auto* widget = obj->get_component<engine::Widget>();
        ASSERT_NE(widget, nullptr) << name << " is no widget";
        engine::vec2 at = widget->screen_rect().center();
        world.input().push_pointer({engine::PointerPhase::down, 0, at});
        world.input().push_pointer({engine::PointerPhase::up, 0, at});
        frame();
    }
    // The text of a shown label.
    std::string text(const std::string& name) const {
        engine::SceneObject* obj = world.find(name);
        auto* label = obj ? obj->get_component<engine::Label>() : nullptr;
        return label ? label->text : "<no label " + name + ">";
    }
    bool logged(const std::string& text) { return world.log().contains(text); }
    std::vector<std::string> scene_names() const {
        std::vector<std::string> out;
        for (auto& e : events)
            if (e.kind == "scene") out.push_back(e.fields["name"]);
        return out;
    }
    int count_events(const std::string& kind) const {
        int n = 0;
        for (auto& e : events) n += e.kind == kind;
        return n;
    }

    struct Event {
        std::string kind;
        nlohmann::json fields;
    };
    engine::World world;
    std::vector<Event> events;
};

// Settings that make the lobby come up at once after the logo, in Korean.
inline void returning_player(engine::SettingsStore& s) {
    s.set_int("IS_FIRST", 1);
    s.set_text("Language", "KOREAN");
}

}  // namespace shell_test
