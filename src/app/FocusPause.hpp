#pragma once
#include <functional>

namespace engine {
class World;
}

namespace app {

// A player who leaves the window finds his stage paused when he comes back: when the window loses
// the focus, the settings page opens the way the Escape key opens it. If the focus goes while no
// stage runs (the lobby, the loading screen), the stage that comes next opens paused, unless the
// player is back first. The pause is asked for once, so a player (or the autoplay) who closes the
// page while away is not paused again and again.
class FocusPause {
public:
    void lost() { changed(false); }
    void gained() { changed(true); }
    // Before each frame: pauses a running stage when a pause is due.
    void before_frame(engine::World& world);
    // Hears every focus change (the replay recorder).
    void set_listener(std::function<void(bool gained)> l) { listener_ = std::move(l); }

private:
    void changed(bool gained) {
        pending_ = !gained;
        if (listener_) listener_(gained);
    }

    bool pending_ = false;
    std::function<void(bool)> listener_;
};

}  // namespace app
