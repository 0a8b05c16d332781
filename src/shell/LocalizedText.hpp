#pragma once
#include <optional>
#include <string>

#include "engine/component.hpp"

namespace engine {
class World;
}

// Marks a label as localized: it shows the English text of `key` when the player chose English
// and the table is loaded, else its own text (the Korean one written into the scene). It takes its
// text on its first frame, and again whenever the language is switched.
class LocalizedText : public engine::Component {
public:
    explicit LocalizedText(std::string key = {}) : key(std::move(key)) {}
    std::string key;

    void on_first_frame() override;
    // Shows the text of the language chosen now; the scene's own text is kept for a switch back.
    void Apply();
    // Every label of the world that has taken its text once, shown or hidden, takes it again, so a
    // switch of the language shows at once (the others take it on their own first frame).
    static void ApplyAll(engine::World& world);

private:
    std::optional<std::string> ownText_;  // the scene's text, read before the first change
};
