/*
 * Draws a house advert as a card in the scene and reports through a callback how it ended. show()
 * stores the callback and builds the card; update() runs the countdown and closes the card at
 * zero, while the skip button closes it from a click. Both ends meet in CloseCard, which only
 * records the result, and a later update() hands it over. Until then card_ or result_ready_ marks
 * the service as busy.
 */
#include "services/LocalAdService.hpp"

#include <cmath>

#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"

namespace {

engine::Label& AddLabel(engine::World& w, engine::SceneObject& parent, const char* name, engine::vec2 at,
                        const std::string& text, float size, engine::vec2 box) {
    engine::SceneObject& o = w.create_object(name, &parent);
    o.set_local_position(at);
    auto& label = o.add_component<engine::Label>();
    label.text = text;
    label.font_size = size;
    label.size = box;
    label.outline = {0.18f, 0.10f, 0.04f, 1};  // readable over the card's picture
    return label;
}

engine::Image& AddPicture(engine::World& w, engine::SceneObject& parent, const char* name, engine::vec2 at,
                          engine::vec2 size, const char* sprite) {
    engine::SceneObject& o = w.create_object(name, &parent);
    o.set_local_position(at);
    auto& image = o.add_component<engine::Image>();
    image.sprite = sprite;
    image.size = size;
    // Pictures are decoration, so they leave the pointer to whatever lies beneath them.
    image.catches_pointer = false;
    return image;
}

}  // namespace

LocalAdService::LocalAdService(engine::World& world) : world_(world) {}

LocalAdService::~LocalAdService() = default;

void LocalAdService::show(const std::string&, std::function<void(engine::AdResult)> done) {
    // A closed card whose result is still undelivered counts as busy too: done_ holds the earlier
    // caller's callback, and a new show would overwrite it.
    if (card_ || result_ready_) {
        refused_.push_back(std::move(done));  // one advert at a time
        return;
    }
    done_ = std::move(done);
    // now_ is only as fresh as the last update, so the end time is left open here and fixed by the
    // next one.
    ends_ = -1;
    BuildCard();
}

void LocalAdService::BuildCard() {
    engine::World& w = world_;
    w.begin_build();
    engine::SceneObject& root = w.create_object("AdCard");
    root.add_component<engine::Canvas>(100);
    // A dimmed screen that keeps taps away from the game below.
    auto& dim = root.add_component<engine::Image>();
    root.set_local_position({640, 360});
    dim.sprite.clear();  // no sprite: a tinted rectangle
    dim.size = {1280, 720};
    dim.tint = {0, 0, 0, 0.7f};

    engine::SceneObject& card = w.create_object("AdCardPanel", &root);
    auto& panel = card.add_component<engine::Image>();
    panel.sprite = "ad_card";
    panel.size = {960, 540};
    // The card speaks the player's language, as the game does. The shop's name rides on a ribbon,
    // its line on a banner over the sky; the strip at the bottom holds the countdown and the skip.
    bool english = w.settings().get_text("Language") == "ENGLISH";
    engine::Image& ribbon = AddPicture(w, card, "AdRibbon", {0, 238}, {520, 110}, "ribbon");
    AddLabel(w, ribbon.object(), "AdTitle", {0, 10}, english ? "Barnguard Farm Shop" : "반가드 농장 상점", 40,
             {440, 60});
    engine::Image& banner = AddPicture(w, card, "AdBanner", {0, 140}, {800, 112}, "message_banner");
    AddLabel(w, banner.object(), "AdBody", {0, 3},
             english ? "Fresh eggs, sturdy fences and bees that sting wolves. Open every day!"
                     : "신선한 달걀, 튼튼한 울타리, 늑대를 쏘는 벌! 농장에서 매일 만나요!",
             25, {620, 84});
    AddPicture(w, card, "AdClock", {-400, -190}, {56, 56}, "icon_clock");
    // The starting text matches DURATION by hand; the first update replaces it with the computed
    // seconds.
    countdown_ = &AddLabel(w, card, "AdCountdown", {-340, -190}, "5", 44, {80, 60});

    engine::SceneObject& skip = w.create_object("SkipAd", &card);
    skip.set_local_position({340, -190});
    auto& button = skip.add_component<engine::Button>();
    button.sprite = "button_grey";
    button.size = {210, 70};
    button.on_click = [this] { CloseCard(engine::AdResult::skipped); };
    AddLabel(w, skip, "Text", {0, 3}, english ? "Skip" : "건너뛰기", 28, {180, 44});
    w.end_build();
    w.keep_alive(root);
    card_ = &root;
}

void LocalAdService::CloseCard(engine::AdResult result) {
    // The first close wins: a second one finds no card and cannot change the recorded result.
    if (!card_) return;
    world_.destroy(*card_);
    card_ = nullptr;
    countdown_ = nullptr;
    result_ = result;
    result_ready_ = true;
}

void LocalAdService::update(double real_time) {
    now_ = real_time;
    // The list is emptied before the calls because a callback may call show() again and add to
    // refused_; such an entry waits for the next update.
    auto refused = std::move(refused_);
    refused_.clear();
    for (auto& r : refused)
        if (r) r(engine::AdResult::failed);
    if (result_ready_) {
        // All state is reset before the callback runs, so that it can start a new advert from
        // inside the call without its card or callback being wiped afterwards.
        result_ready_ = false;
        auto done = std::move(done_);
        done_ = nullptr;
        if (done) done(result_);
        return;
    }
    if (!card_) return;
    // With a first update at 12.0 the end is 17.0; at 14.3 there are 2.7 seconds left and the
    // label reads 3.
    if (ends_ < 0) ends_ = now_ + DURATION;
    double left = ends_ - now_;
    if (left <= 0) {
        CloseCard(engine::AdResult::finished);
        return;
    }
    // Rounding up keeps the label at 1 or more while the card is open, since left is above zero
    // here.
    if (countdown_) countdown_->text = std::to_string(static_cast<int>(std::ceil(left)));
}
