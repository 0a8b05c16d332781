/*
 * Builds screen widgets in layers: Node creates and places a bare object, Group, Picture, Text and
 * MakeButton put a component on one, and Ribbon and Dialog combine those. The returned references
 * let the caller go on to set what the parameters leave out, such as an outline or a fill. A
 * button's handler is wrapped so that the tap sound comes before the action.
 */
#include "scenes/UiFactory.hpp"

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "services/EffectMusicMgr.hpp"
#include "shell/LocalizedText.hpp"
#include "shell/MainController.hpp"

namespace scenes::ui {

engine::SceneObject& Node(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 at) {
    engine::SceneObject& o = w.create_object(name, parent);
    o.set_local_position(at);
    return o;
}

engine::SceneObject& Group(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 at,
                           engine::vec2 size) {
    engine::SceneObject& o = Node(w, parent, name, at);
    o.add_component<engine::Widget>().size = size;
    return o;
}

engine::Image& Picture(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 at,
                       engine::vec2 size, const std::string& sprite) {
    auto& image = Node(w, parent, name, at).add_component<engine::Image>();
    image.sprite = sprite;
    image.size = size;
    return image;
}

engine::Label& Text(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 at,
                    const std::string& text, float fontSize, engine::vec2 box, const std::string& key,
                    engine::color tint) {
    engine::SceneObject& o = Node(w, parent, name, at);
    auto& label = o.add_component<engine::Label>();
    label.text = text;
    label.font_size = fontSize;
    label.size = box;
    label.tint = tint;
    // Without a key there is no LocalizedText, so the label keeps the literal text it was given.
    if (!key.empty()) o.add_component<LocalizedText>(key);
    return label;
}

namespace {

// Every button answers a press with the interface's tap (when the effects are on).
void Tap(engine::World& w) {
    // Looked up at each press, not when the button is built, so a button may be made before
    // "MainUI" exists; while any link of the chain is missing the press is just silent.
    engine::SceneObject* ui = w.find("MainUI");
    MainController* ctr = ui ? ui->get_component<MainController>() : nullptr;
    if (ctr && ctr->musicMgr) ctr->musicMgr->PlayMusic(InterfaceMusic::ui_tap);
}

}  // namespace

engine::Button& MakeButton(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 at,
                           engine::vec2 size, const std::string& sprite, std::function<void()> onClick,
                           const std::string& caption, const std::string& key) {
    engine::SceneObject& o = Node(w, parent, name, at);
    auto& button = o.add_component<engine::Button>();
    button.sprite = sprite;
    button.size = size;
    // The world is held by reference and must outlive the button. The sound is asked for first, so
    // it does not depend on what click() does to the screen, and a button with an empty handler
    // still taps.
    button.on_click = [&w, click = std::move(onClick)] {
        Tap(w);
        if (click) click();
    };
    if (!caption.empty()) {
        // The font size follows the button's height: 60 high gives 24. The key matters only
        // together with a caption, since no label is made without one.
        auto& label = Text(w, &o, "Text", {0, 0}, caption, size.y * 0.4f, size, key, engine::color::white());
        label.outline = kOutline;
    }
    return button;
}

engine::Label& Ribbon(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 at,
                      const std::string& text, const std::string& key) {
    engine::Image& ribbon = Picture(w, parent, name, at, {440, 94}, "ribbon");
    // Switched off so that the ribbon does not take presses meant for what it overlaps.
    ribbon.catches_pointer = false;
    engine::Label& label = Text(w, &ribbon.object(), "Text", {0, 8}, text, 38, {400, 60}, key, engine::color::white());
    label.outline = kOutline;
    return label;
}

engine::SceneObject& Dialog(engine::World& w, engine::SceneObject* parent, const std::string& name, engine::vec2 size,
                            const std::string& sprite) {
    // The backdrop carries the page's name and the panel is its child. Show or hide the page
    // through the backdrop: hiding only the returned panel would leave the screen dimmed.
    engine::Image& dim = Picture(w, parent, name, kCentre, kScreen, "");  // no sprite: a tinted rectangle
    dim.tint = {0, 0, 0, 0.55f};
    engine::Image& panel = Picture(w, &dim.object(), "Panel", {0, 0}, size, sprite);
    return panel.object();
}

}  // namespace scenes::ui
