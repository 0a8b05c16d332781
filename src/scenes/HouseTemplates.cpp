#include "scenes/HouseTemplates.hpp"

#include "engine/collider.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "scenes/StageConfig.hpp"
#include "stage/HouseMgr.hpp"

namespace scenes {
namespace {

constexpr int kHouseOrder = 4;   // among the world's sprites: over the ground, under the effects
constexpr int kEffectOrder = 20;

engine::SceneObject& Look(engine::SceneObject& root, const std::string& name, const std::string& sprite,
                          engine::vec2 size, int order, engine::vec2 at = {}) {
    engine::SceneObject& obj = root.add_child(name);
    obj.set_local_position(at);
    obj.add_component<engine::SpriteRenderer>(sprite, size, order);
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

                house.normalObj = &Look(root, "normalObj", c.sprite, c.size, kHouseOrder);
                house.dieObj = &Look(root, "dieObj", c.deadSprite, c.size, kHouseOrder);
                house.dieObj->set_active(false);
                house.CryingAnimation = &Look(root, "CryingAnimation", "cry_effect", {0.6f, 0.6f}, kEffectOrder,
                                              {0.35f, c.size.y * 0.6f});
                house.CryingAnimation->set_active(false);
                house.GoldAnimaion = &Look(root, "GoldAnimaion", "gold_effect", {0.5f, 0.5f}, kEffectOrder,
                                           {-0.3f, c.size.y * 0.6f});
                house.GoldAnimaion->set_active(false);

                engine::SceneObject& plate =
                    Look(root, "NumberPlate", "number_plate", {0.34f, 0.26f}, kHouseOrder + 1, {0, -c.size.y * 0.5f});
                engine::SceneObject& text = plate.add_child("NumberText");
                auto& label = text.add_component<engine::Label>();
                label.world_space = true;
                label.font_size = 0.2f;
                label.size = {0.34f, 0.26f};
                label.tint = {0.3f, 0.19f, 0.1f, 1};
                house.NumberText = &label;
            }};
}

}  // namespace scenes
