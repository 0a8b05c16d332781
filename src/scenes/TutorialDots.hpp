#pragma once
#include <vector>

#include "engine/component.hpp"

namespace engine {
class Image;
}
class MainController;

// The tutorial's page dots: the dot of the page shown is lit, the others dim.
class TutorialDots : public engine::Component {
public:
    MainController* ctr = nullptr;
    std::vector<engine::Image*> dots;

    void on_late_frame() override;
};
