#include "scenes/LoadingScene.hpp"

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "scenes/UiFactory.hpp"
#include "shell/LoadingManager.hpp"

namespace scenes {

void BuildLoadingScene(engine::World& world) {
    engine::SceneObject& root = ui::Node(world, nullptr, "Loading", {0, 0});
    root.add_component<engine::Canvas>(0);
    // The bar and its line lie on the dark meadow under the farm, clear of the barn and the wolf.
    ui::Picture(world, &root, "LoadingBackground", ui::kCentre, ui::kScreen, "loading_background");
    engine::Label& text = ui::Text(world, &root, "LoadingText", {640, 135}, "로딩 중...", 40, {640, 64}, "loading_text",
                                   engine::color::white());
    text.outline = ui::kOutline;
    ui::Picture(world, &root, "progressBarBack", {640, 78}, {800, 44}, "progress_back");
    engine::Image& bar = ui::Picture(world, &root, "progressBar", {640, 78}, {800, 44}, "progress_fill");
    bar.fill = engine::FillMethod::horizontal;
    bar.fill_amount = 0;
    root.add_component<LoadingManager>().progressBar = &bar;
}

}  // namespace scenes
