#pragma once
#include <functional>
#include <string>

namespace engine {

enum class AdResult { finished, skipped, failed };

// A rewarded video advertising service.
class AdService {
public:
    virtual ~AdService() = default;
    virtual bool is_ready(const std::string& placement) const = 0;
    // Shows the advert; the callback gets the result once, later (never inside show).
    virtual void show(const std::string& placement, std::function<void(AdResult)> done) = 0;
    // Called every frame with the real time, so that the service can answer.
    virtual void update(double real_time) { (void)real_time; }
    virtual bool showing() const = 0;
};

}  // namespace engine
