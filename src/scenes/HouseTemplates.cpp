#include "scenes/HouseTemplates.hpp"

#include "engine/animation.hpp"
#include "engine/collider.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "scenes/DrawOrders.hpp"
#include "scenes/ReplayOnShow.hpp"
#include "scenes/StageConfig.hpp"
#include "stage/HouseMgr.hpp"

namespace scenes {
namespace {

// The drawings have room around the building (roof overhang, the animal, the shadow): they are drawn
// larger than the body that wolves touch.
constexpr float kLookScale = 1.5f;

engine::SceneObject& Look(engine::SceneObject& root, const std::string& name, const std::string& sprite,
                          engine::vec2 size, int order, engine::vec2 at = {}) {
    engine::SceneObject& obj = root.add_child(name);
    obj.set_local_position(at);
    obj.add_component<engine::SpriteRenderer>(sprite, size, order);
    return obj;
}

// An effect shown by the house for a moment, moving with `animation` from its start each time.
engine::SceneObject& Effect(engine::SceneObject& root, const std::string& name, const std::string& sprite,
                            engine::vec2 size, engine::vec2 at, const std::string& animation) {
    engine::SceneObject& obj = Look(root, name, sprite, size, kEffectOrder, at);
    auto& replay = obj.add_component<ReplayOnShow>();
    replay.skeleton = &obj.add_component<engine::Skeleton>();
    replay.animation = animation;
    obj.set_active(false);
    return obj;
}

}  // namespace

engine::ObjectTemplate HouseTemplate(const HouseConfig& c, int layer) {
    return {"House" + std::to_string(c.Level), [c, layer](engine::SceneObject& root) {
                auto& house = root.add_component<HouseMgr>();
                house.Level = c.Level;
                house.reward = c.reward;

                engine::SceneObject& body = root.add_child("House");
                body.set_tag("House");
                body.set_layer(layer);
                body.add_component<engine::RigidBody>(engine::BodyType::static_body);
                body.add_component<engine::BoxCollider>(c.size);

                const engine::vec2 look{c.size.x * kLookScale, c.size.y * kLookScale};
                house.normalObj = &Look(root, "normalObj", c.sprite, look, kStandingOrder);
                // Every placing lands with a squash.
                auto& landing = house.normalObj->add_component<ReplayOnShow>();
                landing.skeleton = &house.normalObj->add_component<engine::Skeleton>();
                landing.animation = "build";
                // ...and a puff of dust round its base, in front of it, gone within the squash.
                engine::SceneObject& dust =
                    Look(*house.normalObj, "BuildDust", "build_dust", {look.x * 1.25f, look.x * 0.62f}, kStandingOrder,
                         {0, -look.y * 0.38f});
                auto& puff = dust.add_component<ReplayOnShow>();
                puff.skeleton = &dust.add_component<engine::Skeleton>();
                puff.skeleton->duration = 0.55;
                puff.animation = "dust";
                puff.skeleton->play("dust", false);  // spent until the first placing replays it
                house.dieObj = &Look(root, "dieObj", c.deadSprite, look, kStandingOrder);
                house.dieObj->set_active(false);
                // The cry bubble by the roof and the coins over it.
                house.CryingAnimation = &Effect(root, "CryingAnimation", "cry_effect", {0.8f, 0.8f},
                                                {look.x * 0.38f, look.y * 0.45f}, "cry");
                house.GoldAnimaion =
                    &Effect(root, "GoldAnimaion", "gold_effect", {0.8f, 0.8f}, {-look.x * 0.1f, look.y * 0.5f}, "pop");

                // The plate hangs at the front, in the house's own order: it is drawn over the house
                // (it stands lower) and under anyone in front of it.
                engine::SceneObject& plate =
                    Look(root, "NumberPlate", "number_plate", {0.5f, 0.36f}, kStandingOrder, {0, -look.y * 0.36f});
                engine::SceneObject& text = plate.add_child("NumberText");
                text.set_local_position({0, -0.005f, 0});
                auto& label = text.add_component<engine::Label>();
                label.world_space = true;
                label.font_size = 0.26f;
                label.size = {0.44f, 0.3f};
                label.tint = {0.3f, 0.19f, 0.1f, 1};
                house.NumberText = &label;
            }};
}

}  // namespace scenes
