// The SDL2 presentation; filled in by the window run.
