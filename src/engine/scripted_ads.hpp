#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/ads.hpp"

namespace engine {

// The advert service of a headless run: answers as the script says. By default an advert is ready
// and finishes after 5 real seconds.
class ScriptedAdService : public AdService {
public:
    enum class Answer { finished, skipped, failed };

    void set_ready(bool ready) {
        ready_ = ready;
        if (listener_) listener_(ready ? "ready" : "unready");
    }
    void set_answer(Answer a);
    // Hears every change of the answers, by its script word (the replay recorder).
    void set_listener(std::function<void(const char* answer)> l) { listener_ = std::move(l); }
    void set_duration(double seconds) { duration_ = seconds; }

    bool is_ready(const std::string&) const override { return ready_; }
    void show(const std::string& placement, std::function<void(AdResult)> done) override;
    void update(double real_time) override;
    bool showing() const override { return static_cast<bool>(pending_); }
    const std::string& last_placement() const { return placement_; }

private:
    bool ready_ = true;
    Answer answer_ = Answer::finished;
    double duration_ = 5;
    double now_ = 0;
    double ends_ = 0;
    std::string placement_;
    std::function<void(AdResult)> pending_;
    std::vector<std::function<void(AdResult)>> refused_;
    std::function<void(const char*)> listener_;
};

}  // namespace engine
