/*
 * Restyles every dot each late frame by comparing its index with crrTutorialPage, which counts
 * from 0; a page outside the list leaves them all dim.
 */
#include "scenes/TutorialDots.hpp"

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "shell/MainController.hpp"

void TutorialDots::on_late_frame() {
    if (!ctr) return;
    for (size_t i = 0; i < dots.size(); ++i) {
        const bool lit = static_cast<int>(i) == ctr->crrTutorialPage;
        dots[i]->tint = lit ? engine::color{0.30f, 0.19f, 0.10f, 1} : engine::color{0.30f, 0.19f, 0.10f, 0.3f};
        dots[i]->object().set_local_scale(lit ? engine::vec3{1.25f, 1.25f, 1} : engine::vec3{1, 1, 1});
    }
}
