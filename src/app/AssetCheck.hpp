#pragma once
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace app {

// The start-up check of the game's data, before the first scene: builds every scene once in a
// scratch world over these asset folders and throws engine::AssetError, listing every fault, when
// a scene logs an error while it is built (a missing sound clip, say), when a sprite that the
// scenes name has no picture that can be drawn, or when the English text table does not read.
// Without it such faults would show only as silence, a magenta box or "Localized text not found".
void check_assets(const std::vector<std::string>& roots);

// The same check, whose second half may go on beside the rest of the start-up. The scenes are
// built on this thread, in the constructor: their components share the game's own state. The files
// they name (every sprite read and rasterised small, the fonts) are then read on a thread of their
// own when `Files::beside`, and `finish` waits for them. Faults found in the scenes, or a check
// wholly `Files::here`, throw from the constructor, as check_assets does.
class AssetCheck {
public:
    enum class Files { here, beside };

    AssetCheck(std::vector<std::string> roots, Files files);
    ~AssetCheck();
    AssetCheck(const AssetCheck&) = delete;
    AssetCheck& operator=(const AssetCheck&) = delete;

    // Waits for the files' half and throws engine::AssetError listing every fault found.
    void finish();

private:
    void check_scenes();
    void check_files();

    const std::vector<std::string> roots_;
    std::vector<std::string> sprite_names_;
    std::vector<std::string> faults_;       // the scenes'
    std::vector<std::string> file_faults_;  // written by the files' thread until it is joined
    std::exception_ptr thrown_;
    std::thread files_;
};

}  // namespace app
