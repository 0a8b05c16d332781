#pragma once

namespace present {

// The keeping rules the picture caches share. It counts the frames a cache has drawn and caps the
// copies it makes in one (a crowd arriving at once is drawn the slow way for a few frames rather
// than stall one). Every `sweep_every` frames it has the cache look over what it keeps: an entry
// holding a copy goes once unused for `keep_frames` frames (about four seconds), one only noted
// (a tint seen, no copy made yet) once a frame passes without it. When a cache needs room, the
// entry drawn longest ago goes first, and never one drawn in this frame.
class KeptFrames {
public:
    static constexpr unsigned long long keep_frames = 240, sweep_every = 60;

    explicit KeptFrames(int makes_per_frame, unsigned long long first_frame = 0)
        : makes_per_frame_(makes_per_frame), frame_(first_frame) {}

    unsigned long long now() const { return frame_; }
    // Whether one more copy may be made in this frame; count_made() when one is.
    bool may_make() const { return made_ < makes_per_frame_; }
    int made() const { return made_; }
    void count_made() { ++made_; }
    // One frame drawn; true when what is kept is to be looked over now.
    bool next_frame() {
        made_ = 0;
        return ++frame_ % sweep_every == 0;
    }
    // Whether an entry last drawn in frame `last_used` has gone unused too long.
    bool idle(unsigned long long last_used, bool holds_copy = true) const {
        return frame_ - last_used > (holds_copy ? keep_frames : 1);
    }
    // Of the entries of a map (values with a `last_used` frame) that `holds` accepts, the one drawn
    // longest ago (the first of equals); end() when there is none or it was drawn in this frame.
    template <class Map, class Holds>
    typename Map::iterator oldest(Map& entries, Holds holds) const {
        auto found = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (holds(it->second) && (found == entries.end() || it->second.last_used < found->second.last_used))
                found = it;
        if (found != entries.end() && found->second.last_used == frame_) return entries.end();
        return found;
    }

private:
    int makes_per_frame_;
    unsigned long long frame_;
    int made_ = 0;
};

}  // namespace present
