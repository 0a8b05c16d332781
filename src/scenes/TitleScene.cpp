/*
 * Builds a canvas root with a single child, the background picture, centred at (640, 360) and
 * filling the 1280 x 720 canvas.
 */
#include "scenes/TitleScene.hpp"

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "scenes/UiFactory.hpp"

namespace scenes {

void BuildTitleScene(engine::World& world) {
    engine::SceneObject& root = ui::Node(world, nullptr, "Title", {0, 0});
    root.add_component<engine::Canvas>(0);
    ui::Picture(world, &root, "TitleBackground", ui::kCentre, ui::kScreen, "title_background");
}

}  // namespace scenes
