/*
 * Turns relative asset names into real paths by trying an ordered list of root folders, and reads
 * the files it finds. The first root holding a match wins, so an earlier folder overrides a later
 * one. The find functions return nothing on a miss; asset_path and load_text turn that into an
 * AssetError. Sound folders are instead merged across the roots, and each clip kept is then probed
 * by the audio backend.
 */
#include "engine/resources.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/asset_error.hpp"
#include "engine/audio.hpp"

namespace fs = std::filesystem;

namespace engine {

Resources::Resources(std::vector<std::string> roots) : roots_(std::move(roots)) {}

std::vector<std::string> Resources::default_roots(const std::string& executable_path) {
    std::vector<std::string> roots;
    if (const char* env = std::getenv("BARNGUARD_ASSETS"); env && *env) {
        roots.emplace_back(env);
        // BARNGUARD_ASSETS_ONLY=1: that folder alone, for checking a copy of the assets on its own.
        if (const char* only = std::getenv("BARNGUARD_ASSETS_ONLY"); only && *only && std::string(only) != "0")
            return roots;
    }
    // With the error_code overloads a path that cannot be resolved only drops the installed root;
    // nothing is thrown.
    std::error_code ec;
    fs::path exe = fs::weakly_canonical(fs::path(executable_path), ec);
    if (!ec && !executable_path.empty()) {
        // Two steps up from the binary: /usr/local/bin/game gives
        // /usr/local/share/barnguard/assets.
        fs::path installed = exe.parent_path().parent_path() / "share" / "barnguard" / "assets";
        if (fs::is_directory(installed, ec)) roots.push_back(installed.string());
    }
#if BARN_DEV_ASSET_ROOTS
    // Added last, so a file also present in the environment or installed root is taken from there.
    roots.emplace_back(BARN_ASSET_DIR);
    roots.emplace_back(BARN_BUILD_ASSET_DIR);
#endif
    return roots;
}

std::optional<std::string> Resources::find_asset(const std::string& relative) const {
    std::error_code ec;
    for (const auto& r : roots_) {
        fs::path p = fs::path(r) / relative;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return std::nullopt;
}

std::string Resources::asset_path(const std::string& relative) const {
    if (auto p = find_asset(relative)) return *p;
    throw AssetError("missing asset file: " + relative + " (looked in the asset folders)");
}

// Splits the path into a folder to list and a stem to match: "CSV/MapCsv" lists resources/CSV in
// each root and accepts MapCsv with whatever extension. A stem loses only its last extension, so
// "a.b.csv" is found as "a.b".
std::optional<std::string> Resources::find_resource(const std::string& path) const {
    fs::path rel = fs::path("resources") / path;
    std::error_code ec;
    for (const auto& r : roots_) {
        fs::path dir = (fs::path(r) / rel).parent_path();
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<fs::path> hits;
        for (auto& e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file(ec) && e.path().stem() == rel.filename()) hits.push_back(e.path());
        // Directory iteration has no set order; sorting makes the choice between MapCsv.csv and
        // MapCsv.txt the same on every run.
        std::sort(hits.begin(), hits.end());
        if (!hits.empty()) return hits.front().string();
    }
    return std::nullopt;
}

std::string Resources::read_file(const std::string& path) {
    // Binary mode keeps the bytes as stored, with no line-ending translation on any platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetError("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Resources::load_text(const std::string& path) const {
    auto p = find_resource(path);
    if (!p) throw AssetError("missing resource \"" + path + "\" (expected resources/" + path + ".<ext>)");
    return read_file(*p);
}

// The path is used as given, extension included, without searching the roots. Path and name are
// filled in before the probe, which receives the whole clip.
std::shared_ptr<AudioClip> Resources::load_clip(const std::string& path, AudioBackend& audio) const {
    auto clip = std::make_shared<AudioClip>();
    clip->path = path;
    clip->name = fs::path(path).stem().string();
    if (!audio.probe(*clip)) throw AssetError(path + ": not a sound clip that can be played");
    return clip;
}

std::vector<std::shared_ptr<AudioClip>> Resources::load_clips(const std::string& folder, AudioBackend& audio) const {
    // A clip found in several roots (the source tree and the build tree) counts once: the first
    // root wins, as for every other resource.
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& r : roots_) {
        fs::path dir = fs::path(r) / "resources" / folder;
        if (!fs::is_directory(dir, ec)) continue;
        for (auto& e : fs::directory_iterator(dir, ec)) {
            // WAV, or OGG in the browser build, whose clips are compressed for the download.
            const fs::path ext = e.path().extension();
            if (!e.is_regular_file(ec) || (ext != ".wav" && ext != ".ogg")) continue;
            bool seen =
                std::any_of(files.begin(), files.end(), [&](const fs::path& f) { return f.stem() == e.path().stem(); });
            if (!seen) files.push_back(e.path());
        }
    }
    // Compares stems, not full paths, which would group the clips by root folder. The stems are
    // unique by now, so the order is fully determined.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.stem() < b.stem(); });
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (auto& f : files) clips.push_back(load_clip(f.string(), audio));
    return clips;
}

// A missing file still yields a path, in the first root or under "." when there are none, so
// raw_read fails with an AssetError naming a concrete place.
std::string Resources::raw_path(const std::string& file) const {
    if (auto p = find_asset("raw/" + file)) return *p;
    return (fs::path(roots_.empty() ? "." : roots_.front()) / "raw" / file).string();
}

bool Resources::raw_exists(const std::string& file) const { return find_asset("raw/" + file).has_value(); }

std::string Resources::raw_read(const std::string& file) const { return read_file(raw_path(file)); }

}  // namespace engine
