#pragma once
#include <string>

#include "engine/component.hpp"

// Marks a label as localized: on its first frame it takes the English text of `key`, unless the
// player chose Korean (the label's own text) or no table has been loaded yet.
class LocalizedText : public engine::Component {
public:
    explicit LocalizedText(std::string key = {}) : key(std::move(key)) {}
    std::string key;

    void on_first_frame() override;
};
