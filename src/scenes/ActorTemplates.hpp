#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math.hpp"
#include "engine/object_template.hpp"

namespace engine {
class SceneObject;
class World;
struct AudioClip;
}  // namespace engine

class CameraController;
class JoyStickController;
class PlayerManager;

namespace scenes {

// The object templates of the stage's actors: the wolf, the farmer, the three towers with their
// bullets, the trap, the poo and the ghost. Their values come from the "wolf", "player", "towers",
// "trap", "poo" and "ghost" keys of assets/templates.json; layer names resolve against the world's
// physics layers. Load throws engine::AssetError naming the file and the key at fault.
class ActorTemplates {
public:
    static ActorTemplates Load(const nlohmann::json& templates, engine::World& world,
                               std::string_view file = "assets/templates.json");

    // Wolf root "Wolf" (stays at the origin) > body "WolfBody" (tag "Wolf": WolfMgr, path agent,
    // destination setter, circle, body) > sprite holder "Sprite" with one level animation per
    // level, health bar, level text, finding mark and wave effect; beside the body the sight cone
    // "SightCone"; beside the root, following the body, the eyes "WolfVision".
    engine::ObjectTemplate Wolf() const;
    // The farmer "Player" (tag "Player") with his pointer, cutting indicator and sweat drops. The
    // stage gives him the tree map (PlayerManager::tileMap).
    engine::ObjectTemplate Player() const;
    // A tower of level 1..3 with its bullets (tag "Bullet") and its trigger area.
    engine::ObjectTemplate Tower(int level) const;
    engine::ObjectTemplate Trap() const;
    engine::ObjectTemplate Poo() const;
    // A ghost (GhostMgr with its agent, setter and area); the console's "ghost H" sends it.
    engine::ObjectTemplate Ghost() const;

    // The joystick pad "JoyStick" (a drag area with its knob "Stick") on a canvas, steering `player`.
    JoyStickController& BuildJoyStick(engine::SceneObject& canvas, PlayerManager* player) const;
    // Makes `camera` trail `target`.
    CameraController& FollowWith(engine::SceneObject& camera, engine::SceneObject* target) const;

    struct Shape {
        float radius = 0.3f;
        bool trigger = false;
        int layer = 0;
    };
    struct Look {
        std::string sprite;
        engine::vec2 size{1, 1};
    };
    struct WolfValues {
        int maxHealth = 100, level = 1, levels = 12;
        float barWidth = 0.3f;
        Shape body;
        float agentSpeed = 2, repath = 0.5f, endDistance = 0.2f, acceleration = 20, agentRadius = 0.3f;
        engine::vec2 spriteSize{1, 1};
        std::vector<std::string> levelSprites;  // level i wears entry min(i, last)
        float viewRadius = 4, sightDegree = 0, viewAngle = 90, meshResolution = 0.1f;
        uint32_t targetMask = 0, obstacleMask = 0, coneObstacleMask = 0, conePlayerMask = 0;
    };
    struct PlayerValues {
        float speed = 2;
        Shape body;
        engine::vec2 spriteSize{1, 1};
        engine::color selected{1, 0.85f, 0.4f, 1}, normal{1, 1, 1, 1};
        float padSize = 240, knobSize = 110;
        engine::vec2 padPosition{190, 180};
    };
    struct TowerValues {
        int power = 10, bullets = 3;
        float range = 3;
        Look look, bulletLook;
    };
    struct ThingValues {
        Shape shape;
        Look look;
        float speed = 1.5f;  // the ghost's walking speed
    };

    WolfValues wolf;
    PlayerValues player;
    std::array<TowerValues, 3> towers;
    int towerAreaLayer = 0;
    Shape bullet;
    std::shared_ptr<const engine::AudioClip> towerSound;
    ThingValues trap, poo, ghost;
};

}  // namespace scenes
