#pragma once
#include <functional>
#include <string>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

// The root of a screen-space user interface. Its objects are placed in canvas pixels (1280 x 720,
// origin bottom left, y up); canvases with a higher sort order are drawn, and hit, on top.
class Canvas : public Component {
public:
    explicit Canvas(int sort_order = 0) : sort_order(sort_order) {}
    int sort_order;
};

// A rectangle of the user interface centred on its object's position; the object's scale scales it.
class Widget : public Component {
public:
    vec2 size{100, 100};
    vec2 pivot{0.5f, 0.5f};  // where the object's position sits inside the rectangle
    bool catches_pointer = false;

    // The rectangle in canvas pixels (origin bottom left), scale applied.
    rect screen_rect() const;
    bool shown() const;

    virtual void pointer_down(vec2) {}
    virtual void pointer_drag(vec2) {}
    virtual void pointer_up(vec2, bool inside) { (void)inside; }

    ~Widget() override;
};

enum class TextAlign { left, center, right };

// Text of the interface. A world-space label is drawn at its object's position in the world,
// its font size then in world units.
class Label : public Widget {
public:
    std::string text;
    color tint = color::white();
    float font_size = 28;
    TextAlign align = TextAlign::center;
    bool bold = true;
    bool world_space = false;
    color outline{0, 0, 0, 0};  // drawn when alpha > 0
};

enum class FillMethod { none, horizontal, vertical, radial };

// A picture of the interface, drawn from a sprite; the fill amount crops it.
class Image : public Widget {
public:
    Image() { catches_pointer = true; }
    std::string sprite;
    color tint = color::white();
    float fill_amount = 1;
    FillMethod fill = FillMethod::none;
    bool keep_aspect = false;
};

// A bar whose value runs from 0 to 1.
class Slider : public Widget {
public:
    float value = 1;
    std::string back_sprite = "slider_back";
    std::string fill_sprite = "slider_fill";
    color fill_tint = color::white();
};

// A picture that calls its action when a pointer presses and releases over it.
class Button : public Image {
public:
    std::function<void()> on_click;
    bool interactable = true;
    bool pressed = false;

    void pointer_down(vec2) override { pressed = interactable; }
    void pointer_up(vec2, bool inside) override;
    void click();
};

// A rectangle that reports pointer presses, drags and releases (the joystick's pad).
class DragArea : public Image {
public:
    std::function<void(vec2)> on_down, on_drag;
    std::function<void(vec2)> on_up;

    void pointer_down(vec2 p) override {
        if (on_down) on_down(p);
    }
    void pointer_drag(vec2 p) override {
        if (on_drag) on_drag(p);
    }
    void pointer_up(vec2 p, bool) override {
        if (on_up) on_up(p);
    }
};

}  // namespace engine
