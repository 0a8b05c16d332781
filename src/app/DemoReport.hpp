#pragma once
#include <cstdio>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace app {

struct AutoplayResult;

// The readable account of a demo run: the front end, then the stage second by second (what the
// farmer builds and cuts, the house taxes, the wolves that hunt, the key and the door), and how it
// ended with the reward.
class DemoReport {
public:
    explicit DemoReport(std::FILE* out) : out_(out) {}
    void on_event(const nlohmann::json& e);
    // The closing summary; `bot` is the autoplay player's own record when one played.
    void finish(const nlohmann::json& state, const AutoplayResult* bot);

private:
    void line(double t, const std::string& text);
    void on_wolf(double t, const nlohmann::json& e);
    void on_bot(double t, const std::string& what);
    std::FILE* out_;
    double stage_start_ = -1;
    int gold_ = 0;
    int cuts_since_tax_ = 0;
    std::map<int, std::string> wolf_modes_;
};

}  // namespace app
