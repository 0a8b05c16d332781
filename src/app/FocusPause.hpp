#pragma once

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
    void lost() { pending_ = true; }
    void gained() { pending_ = false; }
    // Before each frame: pauses a running stage when a pause is due.
    void before_frame(engine::World& world);

private:
    bool pending_ = false;
};

}  // namespace app
