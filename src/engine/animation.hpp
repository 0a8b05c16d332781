#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/component.hpp"

namespace engine {

// Named animations on track 0 (the skeletal look of an actor). The presentation turns the name into
// motion; the game only asks what is playing and whether a one-shot has finished.
class Skeleton : public Component {
public:
    // A count shared by a set of skeletons: it ticks at every play of one of them, as one goes, and
    // as one leaves the set for another, so its keeper knows in one look whether any animation of
    // its own set changed, however busy the others are.
    struct Watch {
        uint64_t plays = 0;
    };

    Skeleton() { ++changes_; }
    ~Skeleton() override {
        ++changes_;
        if (watch_) ++watch_->plays;
    }
    void play(const std::string& name, bool loop);
    // Puts this skeleton in the set counted by `watch` (a skeleton is in one set at a time: the set
    // it leaves is told).
    void join(const std::shared_ptr<Watch>& watch);
    // Ticks at every play of any skeleton and as one is made or goes: what was worked out from
    // skeletons' animations still holds while the clock stands.
    static uint64_t changes() { return changes_; }
    const std::string& current() const { return name_; }
    bool looping() const { return loop_; }
    // Game seconds since the animation began.
    double elapsed() const;
    // The length a one-shot animation takes (scene data; 1 second unless set).
    double duration = 1.0;
    bool complete() const { return !loop_ && elapsed() >= duration; }

private:
    std::string name_;
    bool loop_ = true;
    double started_ = 0;
    std::shared_ptr<Watch> watch_;
    static inline uint64_t changes_ = 0;
};

// A state animator with named states; asking for the state it is in does not restart it.
class StateAnimator : public Component {
public:
    void play(const std::string& state);
    const std::string& state() const { return state_; }
    double elapsed() const;

private:
    std::string state_;
    double started_ = 0;
};

}  // namespace engine
