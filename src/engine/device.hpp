#pragma once

namespace engine {

// Requests the game makes of the device. The window run reads them; headless they are recorded.
struct Device {
    int requested_width = 1280;
    int requested_height = 720;
    bool never_sleep = false;
    bool quit_requested = false;
    int vibrations = 0;      // one-shot vibrations asked for so far
    double shake_until = 0;  // real time until which the desktop shakes the view

    void request_resolution(int w, int h) {
        requested_width = w;
        requested_height = h;
    }
    void set_never_sleep(bool on) { never_sleep = on; }
    void vibrate(double now) {
        ++vibrations;
        shake_until = now + 0.25;
    }
    void quit() { quit_requested = true; }
};

}  // namespace engine
