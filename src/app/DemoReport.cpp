#include "app/DemoReport.hpp"

namespace app {

void DemoReport::line(double t, const std::string& text) {
    std::fprintf(out_, "[%6.2f s] %s\n", t, text.c_str());
}

void DemoReport::on_event(const nlohmann::json& e) {
    const std::string kind = e.value("kind", "");
    const double t = e.value("t", 0.0);
    if (kind == "scene") line(t, "scene " + e.value("name", std::string("?")));
    else if (kind == "alarm") line(t, "message: " + e.value("text", std::string()));
    else if (kind == "result")
        line(t, std::string(e.value("won", false) ? "stage cleared" : "stage lost") + ", reward " +
                    std::to_string(e.value("reward", 0)));
    else if (kind == "gold") {
        // One gold line a second at most keeps the account readable.
        int second = static_cast<int>(t);
        if (second == last_gold_second_) return;
        last_gold_second_ = second;
        line(t, "gold " + std::to_string(e.value("value", 0)));
    } else if (kind == "log" && e.value("level", "") == "error")
        line(t, "error: " + e.value("text", std::string()));
}

void DemoReport::finish(const nlohmann::json& state) {
    std::fprintf(out_, "demo ended in scene \"%s\" after %.1f s\n", state.value("scene", std::string("?")).c_str(),
                 state.value("real_time", 0.0));
}

}  // namespace app
