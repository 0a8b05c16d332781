#pragma once
#include "engine/component.hpp"

class MainController;

// Esc (a gamepad's B or Start) in the front end outside a stage: it closes the panel on top (the
// tutorial, the advert page, the settings page); in the bare lobby it opens the settings page. The
// first-run panel stays until a language is chosen.
class LobbyKeys : public engine::Component {
public:
    MainController* ctr = nullptr;

    void on_frame() override;
};
