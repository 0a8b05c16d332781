#pragma once
#include <string>
#include <vector>

#include "app/Script.hpp"
#include "engine/math.hpp"

namespace engine {
class World;
class Widget;
struct PointerEvent;
}  // namespace engine

namespace app {

class FocusPause;

// Plays a timed input script into a world through the same input path as a finger: taps press and
// release over a widget, holds drag the on-screen joystick. Runs before each frame.
class ScriptDriver {
public:
    // `focus` (may be null) hears the script's "focus lost" and "focus gained", as the window would.
    ScriptDriver(engine::World& world, std::vector<ScriptCommand> commands, std::string source,
                 FocusPause* focus = nullptr);

    // Carries out every command due at this real time.
    void before_frame(double real_time);
    bool finished() const { return next_ == commands_.size(); }
    // The real time of the last command, or 0 for an empty script.
    double last_time() const { return commands_.empty() ? 0 : commands_.back().at; }
    // Commands that could not be carried out (an object not shown, a console command refused).
    const std::vector<std::string>& failures() const { return failures_; }

    // The name of the drag area that `hold` drags: the joystick's background.
    static constexpr const char* joystick_name = "JoyStick";

private:
    void run(const ScriptCommand& c);
    void tap(const ScriptCommand& c);
    void hold(const ScriptCommand& c);
    void release();
    void key(const std::string& name);
    void ad(const ScriptCommand& c);
    void fail(const ScriptCommand& c, const std::string& why);
    engine::Widget* widget_at(const std::string& path, std::string& why) const;
    void release_keys();

    engine::World& world_;
    FocusPause* focus_;
    std::vector<ScriptCommand> commands_;
    std::string source_;
    size_t next_ = 0;
    std::vector<std::string> failures_;
    std::vector<std::string> keys_down_;
    bool holding_ = false;
    engine::vec2 hold_origin_;
};

// The input of a recording's `pointer` and `axis` lines (checked by the script reader).
engine::PointerEvent recorded_pointer(const ScriptCommand& c);
engine::vec2 recorded_axis(const ScriptCommand& c);

}  // namespace app
