// The English table as the game loads it: any file either fills the table or leaves it empty with
// an error line; the manager is ready afterwards either way. Never a crash or a hang.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "engine/resources.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "shell/LocalizationData.hpp"
#include "shell/LocalizationManager.hpp"

namespace {

// A world whose raw data folder holds the table under test, and a manager that is never started.
struct Harness {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("barn_fuzz_localization_" + std::to_string(::getpid()));
    engine::World world;
    LocalizationManager* manager = nullptr;

    Harness() {
        std::filesystem::create_directories(root / "raw");
        world.set_resources(std::make_unique<engine::Resources>(std::vector<std::string>{root.string()}));
        engine::SceneObject& ui = world.create_object("MainUI");
        ui.set_active(false);
        manager = &ui.add_component<LocalizationManager>();
    }
    ~Harness() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void write(const std::string& text) const {
        std::ofstream(root / "raw" / "localizedText_en.txt", std::ios::binary | std::ios::trunc) << text;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    std::string text(reinterpret_cast<const char*>(data), size);

    LocalizationData parsed;
    std::string error;
    const bool ok = LocalizationData::FromJson(text, parsed, error);
    if (ok ? !error.empty() : (error.empty() || !parsed.items.empty())) __builtin_trap();

    h.write(text);
    h.manager->isReady = false;
    h.manager->LoadLocalizedText("localizedText_en");
    if (!h.manager->GetIsReady() || !h.manager->localizedText) __builtin_trap();
    if (!ok && !h.manager->localizedText->empty()) __builtin_trap();
    // Each key reads as its first text.
    std::map<std::string, std::string> first;
    for (auto& item : parsed.items) first.emplace(item.key, item.value);
    if (h.manager->localizedText->size() != first.size()) __builtin_trap();
    for (auto& [key, value] : first)
        if (h.manager->GetLocalizedValue(key) != value) __builtin_trap();
    return 0;
}
