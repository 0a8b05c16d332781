/*
 * Builds the listed scenes in a throwaway world, collects the errors they log and the pictures
 * they name, and then has those pictures and the fonts checked. The scene half must come first,
 * since it fills the name list that the file half reads. The file half runs either in the
 * constructor or on a second thread, which writes only its own fault list and stored exception
 * until it is joined. At the end both fault lists are merged and thrown as one error.
 */
#include "app/AssetCheck.hpp"

#include <memory>
#include <set>
#include <system_error>
#include <utility>

#include "actors/FarmerLook.hpp"
#include "engine/asset_error.hpp"
#include "engine/resources.hpp"
#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/sprite.hpp"
#include "engine/tile_map.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "present/FontSet.hpp"
#include "present/Parallel.hpp"
#include "present/SpriteCheck.hpp"
#include "scenes/Scenes.hpp"
#include "shell/LocalizationData.hpp"
#include "stage/InGameMgr.hpp"

namespace app {
namespace {

constexpr const char* kTextTable = "localizedText_en.txt";
const char* const kScenes[] = {"Boot", "Title", "Loading", "InGame"};

// Every sprite name held by the objects of a world, shown or hidden: the pictures of sprites,
// images, buttons, sliders and tiles, and the names that components swap in while playing.
class SpriteNames {
public:
    void collect(const engine::World& world) {
        for (auto& root : world.roots()) walk(*root);
    }
    std::vector<std::string> list() const { return {names_.begin(), names_.end()}; }

private:
    // Empty names are dropped, so an object without a picture is not reported as one whose picture
    // is missing.
    void add(const std::string& name) {
        if (!name.empty()) names_.insert(name);
    }
    void add(const std::vector<std::string>& names) {
        for (auto& n : names) add(n);
    }
    // Goes down the tree depth first without asking whether an object is active. A component type
    // that holds sprite names in fields of its own needs its own cast here, or those pictures go
    // unchecked.
    void walk(const engine::SceneObject& obj) {
        for (auto& c : obj.components()) {
            if (auto* s = dynamic_cast<const engine::SpriteRenderer*>(c.get())) add(s->sprite);
            if (auto* i = dynamic_cast<const engine::Image*>(c.get())) add(i->sprite);
            if (auto* s = dynamic_cast<const engine::Slider*>(c.get())) add(s->back_sprite), add(s->fill_sprite);
            if (auto* t = dynamic_cast<const engine::TileMap*>(c.get()))
                for (auto& tile : t->tileset()) add(tile.sprite);
            if (auto* f = dynamic_cast<const FarmerLook*>(c.get())) add(f->upSprite), add(f->downSprite);
            if (auto* g = dynamic_cast<const InGameMgr*>(c.get())) add(g->homeImage), add(g->goldImage);
            if (auto* u = dynamic_cast<const InGameUIMgr*>(c.get()))
                add(u->ActionSpriteList), add(u->HouseSprites), add(u->TowerSprites);
        }
        for (size_t i = 0; i < obj.child_count(); ++i) walk(*obj.child(i));
    }
    // A set, so a sprite shared by many objects is checked once.
    std::set<std::string> names_;
};

void check_text_table(const engine::Resources& resources, std::vector<std::string>& faults) {
    if (!resources.raw_exists(kTextTable)) {
        faults.push_back(std::string("missing the English text table raw/") + kTextTable);
        return;
    }
    LocalizationData data;
    std::string error;
    if (!LocalizationData::FromJson(resources.raw_read(kTextTable), data, error))
        faults.push_back(resources.raw_path(kTextTable) + ": " + error);
}

// Every fault in one message: the first alone, or a count and one a line.
[[noreturn]] void throw_faults(const std::vector<std::string>& faults) {
    // Needs at least one fault. A single one gives just its own text; three give "3 faults:"
    // followed by three indented lines.
    std::string message = faults.size() == 1 ? faults[0] : std::to_string(faults.size()) + " faults:";
    if (faults.size() > 1)
        for (auto& f : faults) message += "\n  " + f;
    throw engine::AssetError(message);
}

}  // namespace

// A scene fault throws from here even for Files::beside, because a non-empty list takes the branch
// that checks the files at once; the error then holds the faults of both halves.
AssetCheck::AssetCheck(std::vector<std::string> roots, Files files) : roots_(std::move(roots)) {
    check_scenes();
    // Faults found already stop the start at once, before anything is shown.
    if (files == Files::here || !faults_.empty()) {
        check_files();
        finish();
        return;
    }
    present::prepare_picture_threads();
    try {
        files_ = std::thread([this] {
            try {
                // An exception leaving the thread's function would end the program, so it is kept
                // for finish to rethrow on the caller's thread.
                check_files();
            } catch (...) { thrown_ = std::current_exception(); }
        });
    } catch (const std::system_error&) {  // no thread to be had: checked here after all
        check_files();
        finish();
    }
}

AssetCheck::~AssetCheck() {
    // Destroying a joinable thread ends the program, and this one uses the object's members, so it
    // is joined even if finish was never called.
    if (files_.joinable()) files_.join();
}

void AssetCheck::check_scenes() {
    SpriteNames sprites;
    // The scratch world keeps nothing: an in-memory store, no frames run.
    engine::World scratch;
    // Capturing starts before the scenes are registered and built, so errors logged in either step
    // are kept.
    scratch.log().capture(true);
    scratch.set_resources(std::make_unique<engine::Resources>(roots_));
    scratch.set_settings(engine::SettingsStore::open(":memory:", nullptr));
    scenes::register_all(scratch);
    for (const char* scene : kScenes) {
        // A scene that is not registered is passed over without a fault.
        if (!scratch.scenes().has(scene)) continue;
        scratch.switch_scene_now(scene);
        sprites.collect(scratch);
    }
    for (auto& line : scratch.log().captured())
        if (line.level == engine::Log::Level::error) faults_.push_back(line.text);
    check_text_table(scratch.resources(), faults_);
    sprite_names_ = sprites.list();
}

void AssetCheck::check_files() {
    for (auto& error : present::check_sprites(roots_, sprite_names_)) file_faults_.push_back(error);
    if (std::string fonts = present::FontSet::check_fonts(roots_); !fonts.empty()) file_faults_.push_back(fonts);
}

void AssetCheck::finish() {
    // The join comes first: only after it may this thread read thrown_ and file_faults_. Emptying
    // both keeps a second call from rethrowing the exception or adding the same faults twice;
    // faults_ stays, so that call throws the same list again.
    if (files_.joinable()) files_.join();
    if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
    faults_.insert(faults_.end(), file_faults_.begin(), file_faults_.end());
    file_faults_.clear();
    if (!faults_.empty()) throw_faults(faults_);
}

void check_assets(const std::vector<std::string>& roots) { AssetCheck whole(roots, AssetCheck::Files::here); }

}  // namespace app
