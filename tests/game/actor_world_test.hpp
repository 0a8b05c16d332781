#pragma once
// A small stage for the actor tests: a world with the game's physics layers, the actor templates
// read from the real templates file, and, on demand, a stage controller with track spots, pools,
// the farmer and wolves.
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/PlayerManager.hpp"
#include "actors/TowerMgr.hpp"
#include "engine/collider.hpp"
#include "engine/layers.hpp"
#include "engine/physics.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/world.hpp"
#include "scenes/ActorTemplates.hpp"
#include "scenes/HouseTemplates.hpp"
#include "scenes/StageConfig.hpp"
#include "stage/InGameMgr.hpp"
#include "support/game_assets.hpp"
#include "wolves/WolfMgr.hpp"

namespace actortest {

using engine::SceneObject;
using engine::vec3;

using test_support::GameTemplates;

// The game's physics layers, as the templates file gives them.
inline engine::LayerTable GameLayers() { return engine::load_layers(GameTemplates().at("layers")); }

inline int Layer(const char* name) { return GameLayers().index(name); }

struct ActorWorld {
    engine::World world;
    scenes::ActorTemplates templates;

    ActorWorld() {
        world.physics().set_layers(GameLayers());
        world.log().capture(true);
        templates = scenes::ActorTemplates::Load(GameTemplates(), world);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
    }
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60))); }

    SceneObject& Spot(SceneObject& parent, vec3 p) {
        SceneObject& s = parent.add_child("spot" + std::to_string(parent.child_count()));
        s.set_position(p);
        return s;
    }

    // A solid round thing with a tag on a layer (a stand-in farmer, a tree, ...).
    SceneObject& Thing(const char* name, const char* tag, const char* layer, vec3 at, float radius = 0.3f,
                       bool dynamic = false) {
        SceneObject& o = world.create_object(name);
        o.set_tag(tag);
        o.set_layer(Layer(layer));
        o.set_position(at);
        if (dynamic) o.add_component<engine::RigidBody>(engine::BodyType::dynamic);
        o.add_component<engine::CircleCollider>(radius);
        return o;
    }
};

// A running stage controller with the farmer, pools and wolves. Spots are given in list order;
// the stage start moves the farmer to one of them and swaps it to the front.
struct StageRig {
    static constexpr vec3 kFarAway{-60, -60, 0};
    InGameMgr* stage = nullptr;
    PlayerManager* player = nullptr;
    std::vector<WolfMgr*> wolves;
    SceneObject* spots = nullptr;

    StageRig(ActorWorld& w, std::initializer_list<vec3> spotPositions, int wolfCount, bool dash = false,
             bool wave = false) {
        auto& world = w.world;
        world.begin_build();
        SceneObject& root = world.create_object("Stage");
        spots = &root.add_child("WolfTrackingSpots");
        for (vec3 p : spotPositions) w.Spot(*spots, p);
        SceneObject& farmer = world.instantiate(w.templates.Player(), &root);
        player = farmer.get_component<PlayerManager>();
        SceneObject& wolfRoot = root.add_child("Wolves");
        SceneObject& pooRoot = root.add_child("PooRoot");
        SceneObject& trapRoot = root.add_child("TrapRoot");
        SceneObject& ctl = root.add_child("InGameMgr");
        auto& mgr = ctl.add_component<InGameMgr>();
        mgr.playerCtr = player;
        mgr.WolfTrackingSpots = spots;
        mgr.PooTemplate = w.templates.Poo();
        mgr.PooRoot = &pooRoot;
        mgr.TrapTemplate = w.templates.Trap();
        mgr.TrapRoot = &trapRoot;
        for (int level = 1; level <= 4; ++level) {
            scenes::HouseConfig c;
            c.Level = level;
            c.reward = 10 * level;
            c.sprite = "house_chick";
            c.deadSprite = "house_chick_dead";
            mgr.HouseTemplates.push_back(scenes::HouseTemplate(c, Layer("House")));
            mgr.HouseRoots.push_back(&root.add_child("Houses" + std::to_string(level)));
        }
        for (int level = 1; level <= 3; ++level) {
            mgr.TowerTemplates.push_back(w.templates.Tower(level));
            mgr.TowerRoots.push_back(&root.add_child("Towers" + std::to_string(level)));
        }
        for (int i = 0; i < wolfCount; ++i) {
            SceneObject& wolf = world.instantiate(w.templates.Wolf(), &wolfRoot);
            wolf.set_active(false);
            mgr.WolfPool.push_back(&wolf);
        }
        world.end_build();
        stage = &mgr;
        // The farmer waits far off unless a test brings him in: a wolf that touches him ends the stage.
        farmer.set_position(kFarAway);
        // No stage table here: the rig brings the wolves in itself, as the stage start does.
        stage->MakeWolf(wolfCount, dash, wave);
        for (SceneObject* root : stage->WolfActivePool) wolves.push_back(root->child(0)->get_component<WolfMgr>());
    }

    WolfMgr& Wolf(size_t i = 0) { return *wolves.at(i); }
    SceneObject& Body(size_t i = 0) { return Wolf(i).object(); }

    // Places a house of a level at a point; returns its root.
    SceneObject* House(int level, vec3 at) {
        auto& free = stage->HousePool[static_cast<size_t>(level - 1)];
        SceneObject* h = free.front();
        free.pop_front();
        h->set_active(true);
        h->set_position(at);
        stage->HouseActivePool[static_cast<size_t>(level - 1)].push_back(h);
        return h;
    }
};

}  // namespace actortest
