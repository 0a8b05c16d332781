#include "services/LocalAdService.hpp"

#include <cmath>

#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"

namespace {

engine::Label& AddLabel(engine::World& w, engine::SceneObject& parent, const char* name, engine::vec2 at,
                        const std::string& text, float size) {
    engine::SceneObject& o = w.create_object(name, &parent);
    o.set_local_position(at);
    auto& label = o.add_component<engine::Label>();
    label.text = text;
    label.font_size = size;
    label.size = {860, size * 1.6f};
    label.outline = {0.18f, 0.10f, 0.04f, 1};  // readable over the card's picture
    return label;
}

}  // namespace

LocalAdService::LocalAdService(engine::World& world) : world_(world) {}

LocalAdService::~LocalAdService() = default;

void LocalAdService::show(const std::string&, std::function<void(engine::AdResult)> done) {
    if (card_ || result_ready_) {
        refused_.push_back(std::move(done));  // one advert at a time
        return;
    }
    done_ = std::move(done);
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
    // The card speaks the player's language, as the game does.
    bool english = w.settings().get_text("Language") == "ENGLISH";
    AddLabel(w, card, "AdTitle", {0, 200}, english ? "Barnguard Farm Shop" : "반가드 농장 상점", 44);
    AddLabel(w, card, "AdBody", {0, 150},
             english ? "Fresh eggs, sturdy fences and bees that sting wolves. Open every day!"
                     : "신선한 달걀, 튼튼한 울타리, 늑대를 쏘는 벌! 농장에서 매일 만나요!",
             24);
    countdown_ = &AddLabel(w, card, "AdCountdown", {-330, -215}, "5", 56);

    engine::SceneObject& skip = w.create_object("SkipAd", &card);
    skip.set_local_position({330, -215});
    auto& button = skip.add_component<engine::Button>();
    button.sprite = "button_grey";
    button.size = {220, 76};
    button.on_click = [this] { CloseCard(engine::AdResult::skipped); };
    AddLabel(w, skip, "Text", {0, 0}, english ? "Skip" : "건너뛰기", 30).size = {220, 76};
    w.end_build();
    w.keep_alive(root);
    card_ = &root;
}

void LocalAdService::CloseCard(engine::AdResult result) {
    if (!card_) return;
    world_.destroy(*card_);
    card_ = nullptr;
    countdown_ = nullptr;
    result_ = result;
    result_ready_ = true;
}

void LocalAdService::update(double real_time) {
    now_ = real_time;
    auto refused = std::move(refused_);
    refused_.clear();
    for (auto& r : refused)
        if (r) r(engine::AdResult::failed);
    if (result_ready_) {
        result_ready_ = false;
        auto done = std::move(done_);
        done_ = nullptr;
        if (done) done(result_);
        return;
    }
    if (!card_) return;
    if (ends_ < 0) ends_ = now_ + DURATION;
    double left = ends_ - now_;
    if (left <= 0) {
        CloseCard(engine::AdResult::finished);
        return;
    }
    if (countdown_) countdown_->text = std::to_string(static_cast<int>(std::ceil(left)));
}
