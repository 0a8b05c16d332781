#pragma once
#include <functional>
#include <string>

#include "engine/math.hpp"

namespace engine {
class Button;
class Image;
class Label;
class SceneObject;
class World;
}  // namespace engine

// Small builders for the widgets of the game's screens, laid out in the 1280 x 720 canvas (origin
// bottom left, y up; a child's position is relative to its parent's centre). Every label given a
// key is localized.
namespace scenes::ui {

inline constexpr engine::vec2 kCentre{640, 360};
inline constexpr engine::vec2 kScreen{1280, 720};
inline constexpr engine::color kInk{0.30f, 0.19f, 0.10f, 1};      // dark brown text on cream panels
inline constexpr engine::color kOutline{0.18f, 0.10f, 0.04f, 1};  // around light text on buttons

// A plain object, for grouping and showing or hiding widgets together.
engine::SceneObject& Node(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 at);

// A group of widgets that shows and hides together: a rectangle that catches no pointer, so that
// the group is listed among the widgets of a run.
engine::SceneObject& Group(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 at,
                           engine::vec2 size);

// A picture. Pictures catch the pointer, so a full-screen one keeps taps from what lies below.
engine::Image& Picture(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 at,
                       engine::vec2 size, const std::string& sprite);

// A line of text in a box of `box` pixels; with a key it takes its English text when localized.
engine::Label& Text(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 at,
                    const std::string& text, float fontSize, engine::vec2 box, const std::string& key = {},
                    engine::color tint = kInk);

// A button with an optional caption (a child label "Text").
engine::Button& MakeButton(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 at,
                           engine::vec2 size, const std::string& sprite, std::function<void()> onClick,
                           const std::string& caption = {}, const std::string& key = {});

// A panel's title: the text on a red ribbon.
engine::Label& Ribbon(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 at,
                      const std::string& text, const std::string& key = {});

// A modal page: a dimmed full-screen backdrop named `name` with a panel "Panel" in its middle.
// Returns the panel, the parent of the page's contents.
engine::SceneObject& Dialog(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 size,
                            const std::string& sprite = "panel_large");

}  // namespace scenes::ui
