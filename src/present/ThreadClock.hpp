#pragma once

namespace present {

// The CPU time this thread has used, in seconds: a frame's cost without the time the system gave
// to other programs meanwhile (a busy or virtual machine can take the CPU away mid-frame, which a
// wall clock counts as the frame's). Where the system has no such clock (the browser) there is
// none: available() is false and seconds() gives 0.
struct ThreadClock {
    static bool available();
    static double seconds();
};

}  // namespace present
