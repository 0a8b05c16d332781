#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AudioClip;
class AudioBackend;

// The packaged read-only files of the game. Looks in each asset root in turn (the source tree's
// assets/, then generated assets in the build tree, or the installed share folder).
class Resources {
public:
    explicit Resources(std::vector<std::string> roots);
    // The roots a normal run uses: $BARNGUARD_ASSETS if set, the install next to the binary, the
    // build tree's. With $BARNGUARD_ASSETS_ONLY set (and not "0"), $BARNGUARD_ASSETS alone.
    static std::vector<std::string> default_roots(const std::string& executable_path);

    const std::vector<std::string>& roots() const { return roots_; }

    // A file below an asset root ("maps/farm.tmx"), or nothing.
    std::optional<std::string> find_asset(const std::string& relative) const;
    // The same, or an AssetError naming what is missing.
    std::string asset_path(const std::string& relative) const;

    // A resource by path without extension: "CSV/MapCsv" is resources/CSV/MapCsv.<any extension>.
    std::optional<std::string> find_resource(const std::string& path) const;
    // Its whole text; an AssetError when it is missing or unreadable.
    std::string load_text(const std::string& path) const;
    // Every sound clip of a resource folder ("Audio/House"), sorted by name, probed by the backend.
    // A file the backend cannot read is an AssetError.
    std::vector<std::shared_ptr<AudioClip>> load_clips(const std::string& folder, AudioBackend& audio) const;
    std::shared_ptr<AudioClip> load_clip(const std::string& path, AudioBackend& audio) const;

    // The raw data folder (assets/raw): files shipped as they are.
    std::string raw_path(const std::string& file) const;
    bool raw_exists(const std::string& file) const;
    std::string raw_read(const std::string& file) const;

    static std::string read_file(const std::string& path);

private:
    std::vector<std::string> roots_;
};

}  // namespace engine
