#pragma once
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace app {

// The readable account of a demo run: what happened, second by second, and how it ended.
class DemoReport {
public:
    explicit DemoReport(std::FILE* out) : out_(out) {}
    void on_event(const nlohmann::json& e);
    void finish(const nlohmann::json& state);

private:
    void line(double t, const std::string& text);
    std::FILE* out_;
    int last_gold_second_ = -1;
};

}  // namespace app
