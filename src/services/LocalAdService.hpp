#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/ads.hpp"

namespace engine {
class Label;
class SceneObject;
class World;
}  // namespace engine

// The advert of the window run: a house advert card for the farm shop, drawn over everything with
// a countdown and a skip button. Watching the countdown to its end counts as finished; the skip
// button as skipped. The result is given on the frame after the card closes.
class LocalAdService : public engine::AdService {
public:
    static constexpr double DURATION = 5;  // real seconds

    explicit LocalAdService(engine::World& world);
    ~LocalAdService() override;

    bool is_ready(const std::string&) const override { return true; }
    void show(const std::string& placement, std::function<void(engine::AdResult)> done) override;
    void update(double real_time) override;
    bool showing() const override { return card_ != nullptr || result_ready_; }

private:
    void BuildCard();
    void CloseCard(engine::AdResult result);

    engine::World& world_;
    engine::SceneObject* card_ = nullptr;
    engine::Label* countdown_ = nullptr;
    std::function<void(engine::AdResult)> done_;
    std::vector<std::function<void(engine::AdResult)>> refused_;  // answered failed on the next update
    double now_ = 0;
    double ends_ = -1;  // set on the first update after the show
    bool result_ready_ = false;
    engine::AdResult result_ = engine::AdResult::failed;
};
