/*
 * Carries a scene change through the "Loading" scene. The static LoadScene leaves the target in
 * nextScene, which survives the change, and the component in the loading scene reads it in a
 * routine started on its first frame. That routine loads the target with activation held back,
 * fills the bar and then allows the switch; an unregistered target goes to GiveUp.
 */
#include "shell/LoadingManager.hpp"

#include <algorithm>

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "shell/MainController.hpp"

std::string LoadingManager::nextScene;

namespace {
// A timer of a second or more gives b exactly, so that a full bar reads exactly 1.
float Lerp(float a, float b, double t) {
    if (t >= 1) return b;
    return a + (b - a) * static_cast<float>(std::max(t, 0.0));
}
}  // namespace

void LoadingManager::LoadScene(engine::World& world, const std::string& sceneName) {
    nextScene = sceneName;
    world.scenes().load("Loading");
}

void LoadingManager::on_first_frame() { launch(LoadScene()); }

engine::Routine LoadingManager::LoadScene() {
    co_await engine::next_frame();
    engine::World& w = world();
    if (!w.scenes().has(nextScene)) {
        GiveUp();
        co_return;
    }
    auto op = w.scenes().load_async(nextScene);
    op->allow_activation = false;
    double timer = 0;
    float fill = progressBar ? progressBar->fill_amount : 0;
    for (;;) {
        if (op->done) co_return;
        co_await engine::next_frame();
        timer += w.time().frame_delta;
        if (op->progress < 0.9f) {
            fill = Lerp(fill, op->progress, timer);
            // The bar has caught up, so the timer restarts and the next rise eases in from zero.
            if (fill >= op->progress) timer = 0;
        } else {
            fill = Lerp(fill, 1, timer);
            // The exact comparison works because Lerp returns 1 itself once the timer reaches a
            // second.
            if (fill == 1 && timer > 1) {
                if (progressBar) progressBar->fill_amount = fill;
                op->allow_activation = true;
                co_return;
            }
        }
        if (progressBar) progressBar->fill_amount = fill;
    }
}

void LoadingManager::GiveUp() {
    engine::World& w = world();
    w.log().error("Loading: no scene named \"" + nextScene + "\" is registered; cannot load it");
    // With the title itself as the target, or no title registered, there is nothing to fall back
    // to and only the error line remains.
    if (nextScene == "Title" || !w.scenes().has("Title")) return;
    engine::SceneObject* ui = w.find("MainUI");
    MainController* ctr = ui ? ui->get_component<MainController>() : nullptr;
    if (ctr) ctr->GoLobby();
}
