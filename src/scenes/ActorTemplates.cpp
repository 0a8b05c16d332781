/*
 * Turns a JSON file of actor values into ready-to-use value sets and hands out builders that
 * assemble game objects from them. Load reads and checks the values once, resolving layer names
 * against the world's physics table. The wolf, farmer, tower, trap, poo and ghost methods then
 * return an engine::ObjectTemplate whose function copies its values and fills an empty root with
 * components and children. Within a builder, components are joined by plain pointers to one
 * another, so what is pointed at has to be created first. The joystick and the camera are set up
 * directly on objects the caller passes in.
 */
#include "scenes/ActorTemplates.hpp"

#include <algorithm>

#include "actors/CameraController.hpp"
#include "actors/FarmerLook.hpp"
#include "actors/GhostMgr.hpp"
#include "actors/JoyStickController.hpp"
#include "actors/PlayerManager.hpp"
#include "actors/TowerMgr.hpp"
#include "engine/animation.hpp"
#include "engine/asset_error.hpp"
#include "engine/audio.hpp"
#include "engine/collider.hpp"
#include "engine/destination_setter.hpp"
#include "engine/json_reader.hpp"
#include "engine/json_text.hpp"
#include "engine/path_agent.hpp"
#include "engine/physics.hpp"
#include "engine/resources.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "scenes/DrawOrders.hpp"
#include "scenes/KeyOnFarmer.hpp"
#include "scenes/ReplayOnShow.hpp"
#include "scenes/WolfLook.hpp"
#include "wolves/EnemySight.hpp"
#include "wolves/EyesOnBody.hpp"
#include "wolves/FieldOfView.hpp"
#include "wolves/SightController.hpp"
#include "wolves/WolfMgr.hpp"

using engine::SceneObject;
using engine::vec2;
using engine::vec3;
using nlohmann::json;

namespace scenes {

namespace {

// Reads one object of the templates file (every complaint names the file and the full key), with
// the physics layers the actors' shapes are on.
class Reader : public engine::JsonReader {
public:
    // Keeps a reference to the layer table rather than a copy, so the table has to outlive the
    // reader. Load's readers are locals, and its table belongs to the world's physics.
    Reader(const json& node, std::string key, std::string_view file, const engine::LayerTable& layers)
        : engine::JsonReader(node, std::move(key), file), layers_(layers) {}

    // Hands the extended key, the file name and the layer table down, so a fault deep inside still
    // reports its whole path.
    Reader sub(std::string_view k) const { return Reader(at(k), key_of(k), file(), layers_); }
    // Turns a layer's name into its index in the physics table. A negative index is the table's
    // answer for an unknown name, so it is refused here and never reaches an object's set_layer.
    int layer(std::string_view k) const {
        std::string name = text(k);
        int i = layers_.index(name);
        if (i < 0) fail(k, "\"" + name + "\" is not a physics layer (see the \"layers\" key)");
        return i;
    }
    // Builds a bit set with one bit for each named layer: names at indices 2 and 5 give 4 + 32 =
    // 36. An empty list gives 0, and a name listed twice changes nothing because the bits are
    // or-ed together.
    uint32_t mask(std::string_view k) const {
        const json& v = at(k);
        if (!v.is_array()) fail(k, "expected a list of layer names");
        uint32_t m = 0;
        for (const auto& e : v) {
            if (!e.is_string() || layers_.index(e.get<std::string>()) < 0)
                fail(k, "expected a list of physics layer names, got " + engine::json_text(e));
            m |= 1u << layers_.index(e.get<std::string>());
        }
        return m;
    }
    ActorTemplates::Shape shape() const { return {number("radius", 0.01f), flag("trigger"), layer("layer")}; }
    // The key names are parameters because one JSON object may hold two looks: a tower level has
    // its own sprite and size beside those of its bullets.
    ActorTemplates::Look look(std::string_view spriteKey = "sprite", std::string_view sizeKey = "size") const {
        return {text(spriteKey), pair(sizeKey)};
    }

private:
    const engine::LayerTable& layers_;
};

// Reads the wolf's values group by group: the wolf itself, then body, agent, drawings, vision and
// cone. The checks here uphold what the builder in Wolf() takes for granted about levels and
// sprites.
ActorTemplates::WolfValues ReadWolf(const Reader& r) {
    ActorTemplates::WolfValues w;
    w.maxHealth = r.integer("max_health", 1);
    w.level = r.integer("level", 1);
    w.levels = r.integer("levels", 1);
    // The starting level has to be one of the levels that get a drawing. Level 3 with 2 levels is
    // refused; level 2 with 2 levels passes.
    if (w.levels < w.level) r.fail("levels", "expected at least as many level animations as the first level");
    w.barWidth = r.number("health_bar_width", 0.01f);
    w.body = r.sub("body").shape();
    Reader agent = r.sub("agent");
    w.agentSpeed = agent.number("max_speed", 0);
    w.repath = agent.number("repath_interval", 0.01f);
    w.endDistance = agent.number("end_reached_distance", 0);
    w.acceleration = agent.number("acceleration", 0);
    w.agentRadius = agent.number("radius", 0);
    const json& sprites = r.at("level_sprites");
    // An empty list must stop here: Wolf() picks its drawing with size() - 1, which for an
    // unsigned zero would wrap to a huge index.
    if (!sprites.is_array() || sprites.empty()) r.fail("level_sprites", "expected a list of sprite names");
    for (const auto& s : sprites) {
        if (!s.is_string()) r.fail("level_sprites", "expected a list of sprite names");
        w.levelSprites.push_back(s.get<std::string>());
    }
    w.spriteSize = r.pair("sprite_size");
    Reader vision = r.sub("vision");
    w.viewRadius = vision.number("radius", 0);
    w.sightDegree = vision.number("sight_degree");
    w.viewAngle = vision.number("view_angle", 0);
    w.meshResolution = vision.number("mesh_resolution", 0);
    w.targetMask = vision.mask("targets");
    w.obstacleMask = vision.mask("obstacles");
    // The cone has its own obstacle mask, separate from the one under vision, so a change to one
    // does not carry over to the other.
    Reader cone = r.sub("cone");
    w.coneObstacleMask = cone.mask("obstacles");
    w.conePlayerMask = cone.mask("player");
    return w;
}

ActorTemplates::PlayerValues ReadPlayer(const Reader& r) {
    ActorTemplates::PlayerValues p;
    p.speed = r.number("speed", 0);
    p.body = r.sub("body").shape();
    p.spriteSize = r.pair("sprite_size");
    p.selected = r.colour("selected_color");
    p.normal = r.colour("normal_color");
    Reader joy = r.sub("joystick");
    p.padSize = joy.number("pad_size", 1);
    p.knobSize = joy.number("knob_size", 1);
    p.padPosition = joy.pair("position");
    return p;
}

// Reads what trap, poo and ghost have in common. The speed field is left alone here; Load fills it
// in for the ghost.
ActorTemplates::ThingValues ReadThing(const Reader& r) {
    ActorTemplates::ThingValues t;
    t.shape = r.shape();
    t.look = r.look();
    return t;
}

// The growth is linear in the drawing's index, not compounded: the third drawing is 1 + 0.07 * 2 =
// 1.14 times the first.
constexpr float kWolfGrowth = 0.07f;  // each level's drawing is this much larger than the first

// The position is relative to the parent; left out, the child sits exactly on it.
SceneObject& Child(SceneObject& parent, const std::string& name, vec3 at = {}) {
    SceneObject& o = parent.add_child(name);
    o.set_local_position(at);
    return o;
}

engine::SpriteRenderer& Sprite(SceneObject& o, const ActorTemplates::Look& look, int order) {
    return o.add_component<engine::SpriteRenderer>(look.sprite, look.size, order);
}

// A sprite that moves with `animation` from its start each time its object is shown.
void Replayed(SceneObject& o, const std::string& sprite, vec2 size, int order, const std::string& animation) {
    o.add_component<engine::SpriteRenderer>(sprite, size, order);
    // The skeleton sits on the same object as the sprite and the replay component, which gets a
    // pointer to it. Callers hide the object afterwards, so the animation waits for the first time
    // it is shown.
    auto& replay = o.add_component<ReplayOnShow>();
    replay.skeleton = &o.add_component<engine::Skeleton>();
    replay.animation = animation;
}

// Gives an object its layer, a rigid body and one circle. Traps, poo and the tower's range area
// set up their circle themselves instead, because they carry no rigid body.
void Body(SceneObject& o, engine::BodyType type, const ActorTemplates::Shape& shape) {
    o.set_layer(shape.layer);
    o.add_component<engine::RigidBody>(type);
    auto& circle = o.add_component<engine::CircleCollider>(shape.radius);
    circle.is_trigger = shape.trigger;
}

}  // namespace

// Reads all templates or throws: a fault in the values leaves no half-filled result behind. Layer
// names become indices here, so the world's layer table must already be in place when this is
// called.
ActorTemplates ActorTemplates::Load(const json& templates, engine::World& world, std::string_view file) {
    const engine::LayerTable& layers = world.physics().layers();
    if (!templates.is_object()) throw engine::AssetError(std::string(file) + ": expected a JSON object");
    // Checks for the key before reading it, so a missing top-level entry is reported with the file
    // and key rather than as the JSON library's own exception.
    auto top = [&](const char* key) {
        if (!templates.contains(key)) throw engine::AssetError(std::string(file) + ": key \"" + key + "\": missing");
        return Reader(templates.at(key), key, file, layers);
    };
    ActorTemplates t;
    t.wolf = ReadWolf(top("wolf"));
    t.player = ReadPlayer(top("player"));

    Reader towers = top("towers");
    t.towerAreaLayer = towers.layer("area_layer");
    t.bullet = towers.sub("bullet").shape();
    const json& levels = towers.at("levels");
    // The count must match exactly, since Tower() indexes this array for levels 1 to 3 and the
    // loop below reads one entry for each slot.
    if (!levels.is_array() || levels.size() != t.towers.size())
        towers.fail("levels", "expected a list of 3 tower levels");
    for (size_t i = 0; i < t.towers.size(); ++i) {
        // List entries have no key of their own, so the path is spelled out with the index: the
        // second level reports its faults under "towers.levels[1]".
        Reader lv(levels[i], "towers.levels[" + std::to_string(i) + "]", file, layers);
        auto& v = t.towers[i];
        v.power = lv.integer("power", 0);
        v.bullets = lv.integer("bullets", 1);
        v.range = lv.number("range", 0.01f);
        v.look = lv.look();
        v.bulletLook = lv.look("bullet_sprite", "bullet_size");
    }
    // The attack sound is a packaged clip; a build without it plays the towers silently.
    std::string sound = towers.text("attack_sound");
    // Only the clip may be absent. A missing attack_sound key is still a fault, because the text
    // is read before this lookup; an unknown clip is logged and towerSound keeps its initial
    // value.
    if (auto path = world.resources().find_resource(sound))
        t.towerSound = world.resources().load_clip(*path, world.audio());
    else world.log().error(std::string(file) + ": towers.attack_sound: no clip \"" + sound + "\"; towers stay silent");

    t.trap = ReadThing(top("trap"));
    t.poo = ReadThing(top("poo"));
    // The reader is kept in a variable because the ghost is read in two steps: the common part
    // first, then its speed.
    Reader ghost = top("ghost");
    t.ghost = ReadThing(ghost);
    t.ghost.speed = ghost.number("speed", 0);
    return t;
}

// ---- The wolf ----------------------------------------------------------------------------------

engine::ObjectTemplate ActorTemplates::Wolf() const {
    // The builder captures a copy rather than this object, so the returned template stays valid
    // after the ActorTemplates is gone and is unaffected by later changes to its values.
    WolfValues w = wolf;
    return {
        "Wolf", [w](SceneObject& root) {
            // The moving parts all hang on this child, not on the root. That lets the sight cone
            // be a sibling which the body's movement does not drag along.
            SceneObject& body = Child(root, "WolfBody");
            body.set_tag("Wolf");
            Body(body, engine::BodyType::dynamic, w.body);
            auto& agent = body.add_component<engine::PathAgent>();
            agent.max_speed = w.agentSpeed;
            agent.repath_interval = w.repath;
            agent.end_reached_distance = w.endDistance;
            agent.acceleration = w.acceleration;
            agent.radius = w.agentRadius;
            body.add_component<engine::DestinationSetter>();
            auto& mgr = body.add_component<WolfMgr>();
            mgr.MAX_HEALTH = w.maxHealth;
            mgr.Level = w.level;
            mgr.maxHealtbargage = w.barWidth;

            // The sprite holder comes first: the facing routine mirrors the first child. Every
            // level wears its own drawing, a little larger than the level before.
            auto& look = body.add_component<WolfLook>();
            look.wolf = &mgr;
            SceneObject& holder = Child(body, "Sprite");
            // The pushes into levelLooks, levelSprites and levelAnis must stay in step: index i in
            // each stands for level i + 1.
            for (int i = 0; i < w.levels; ++i) {
                SceneObject& lv = Child(holder, "Lv" + std::to_string(i + 1));
                // Every level starts hidden, the starting one included; this builder does not show
                // any of them.
                lv.set_active(false);
                // Levels beyond the list reuse its last drawing. With 5 levels and 3 sprites the
                // indices run 0, 1, 2, 2, 2 and the sizes 1, 1.07, 1.14, 1.14, 1.14, since the
                // growth follows the drawing and not the level.
                size_t art = std::min(static_cast<size_t>(i), w.levelSprites.size() - 1);
                const float grow = 1 + kWolfGrowth * static_cast<float>(art);
                look.levelLooks.push_back(&lv.add_component<engine::SpriteRenderer>(
                    w.levelSprites[art], w.spriteSize * grow, kStandingOrder));
                look.levelSprites.push_back(w.levelSprites[art]);
                mgr.levelAnis.push_back(&lv.add_component<engine::Skeleton>());
            }

            // The health bar over the head: its frame spans a full bar of this life, the fill
            // (scaled by the wolf) what is left of it.
            const float barTop = w.spriteSize.y * 0.5f + 0.12f;
            // The height comes from the first drawing's size: a sprite 1.6 high puts the bar at
            // 0.8 + 0.12 = 0.92. It does not move up for the larger drawings of later levels.
            SceneObject& frame = Child(body, "HealthBarFrame", {-0.6f, barTop, 0});
            auto& back = frame.add_component<engine::SpriteRenderer>("health_bar_back", vec2{4, 0.18f}, kOverheadOrder);
            // The pivot is at the left edge, so scaling the width moves the right end only.
            // Starting at -0.6, a 4-wide bar scaled to 0.3 is 1.2 wide and ends at 0.6, centred
            // over the wolf.
            back.pivot = {0, 0.5f};
            look.barFrame = &frame;
            // Shares the frame's position, pivot and unscaled size so that the two line up. Its
            // order is one higher to keep the fill from being hidden behind the frame.
            SceneObject& bar = Child(body, "HealthBar", {-0.6f, barTop, 0});
            auto& fill =
                bar.add_component<engine::SpriteRenderer>("health_bar_fill", vec2{4, 0.18f}, kOverheadOrder + 1);
            fill.pivot = {0, 0.5f};
            mgr.wolfHealthBar = &bar;

            SceneObject& text = Child(body, "LevelText", {0, barTop + 0.24f, 0});
            auto& label = text.add_component<engine::Label>();
            label.world_space = true;
            label.font_size = 0.3f;
            label.size = {1.2f, 0.4f};
            label.outline = {0.23f, 0.15f, 0.09f, 1};
            mgr.levelText = &label;

            // Built hidden and handed to WolfMgr. Because it goes through Replayed, each showing
            // starts the animation afresh.
            SceneObject& mark = Child(body, "FindingMark", {0, barTop + 0.75f, 0});
            Replayed(mark, "finding_mark", vec2{0.5f, 0.75f}, kOverheadOrder, "alert");
            mark.set_active(false);
            mgr.findingMark = &mark;

            // Placed relative to the sprite's height, unlike the mark above: 0.48 over the centre
            // for a sprite 1.6 high. The pointer goes to WolfLook, not to WolfMgr.
            SceneObject& stars = Child(body, "StunStars", {0, w.spriteSize.y * 0.3f, 0});
            Replayed(stars, "stun_stars", vec2{0.9f, 0.5f}, kOverheadOrder, "dizzy");
            stars.set_active(false);
            look.stunStars = &stars;

            // Sits at the body's centre and uses the ground effect order, while the mark and the
            // stars use the overhead one.
            SceneObject& wave = Child(body, "UltraWave");
            Replayed(wave, "wave_ring", vec2{10, 10}, kGroundEffectOrder, "wave");
            wave.set_active(false);
            mgr.UltrawaveEffect = &wave;

            // The eyes stand beside the wolf root, following the body: below it, the first
            // death would end their search, and a revived wolf would never look around again.
            SceneObject& eyes = root.world().create_object("WolfVision", root.parent());
            // The new object is not a child of the body, so it has to be put there explicitly;
            // EyesOnBody is then given the body to follow.
            eyes.set_position(body.position());
            eyes.add_component<EyesOnBody>().body = &body;
            auto& viewMesh = eyes.add_component<engine::MeshDisplay>();
            // This mesh belongs to FieldOfView and is kept out of sight. The cone meant for the
            // player's eyes is the separate SightCone mesh below.
            viewMesh.visible = false;
            auto& fov = eyes.add_component<FieldOfView>();
            fov.viewRadius = w.viewRadius;
            fov.sightDegree = w.sightDegree;
            fov.viewAngle = w.viewAngle;
            fov.targetMask = w.targetMask;
            fov.obstacleMask = w.obstacleMask;
            fov.meshResolution = w.meshResolution;
            fov.viewMeshFilter = &viewMesh;
            // From here the eyes point back into the body (its WolfMgr, and its PathAgent through
            // SightController), although they live outside the wolf's own tree.
            fov.wolfMgr = &mgr;
            auto& mirror = eyes.add_component<SightController>();
            mirror.aiPath = &agent;
            mirror.field_view = &fov;

            // The cone's vertices are world points, so its object stays at the origin.
            SceneObject& coneObj = Child(root, "SightCone");
            auto& coneMesh = coneObj.add_component<engine::MeshDisplay>();
            coneMesh.tint = {1, 0.96f, 0.6f, 0.45f};  // the renderer fades it towards the rim
            coneMesh.order = 1;
            auto& cone = coneObj.add_component<EnemySight>();
            cone.pos = &body;
            cone.layerMask = w.coneObstacleMask;
            cone.PlayerMask = w.conePlayerMask;
            cone.listener = &mgr;
            // Closes the loop: the cone reports to WolfMgr as its listener, and WolfMgr in turn
            // reaches the cone. It can be set only now, because the cone is built last.
            mgr.view = &cone;
        }};
}

// ---- The farmer --------------------------------------------------------------------------------

engine::ObjectTemplate ActorTemplates::Player() const {
    // Copied for the same reason as the wolf's values: the builder must not depend on this object
    // still existing.
    PlayerValues p = player;
    return {"Player", [p](SceneObject& root) {
                root.set_tag("Player");
                // Unlike the wolf, the farmer carries body, sprite and logic on the root itself,
                // so moving the root moves everything, and the children's positions below are
                // offsets from the farmer.
                Body(root, engine::BodyType::dynamic, p.body);
                auto& look =
                    root.add_component<engine::SpriteRenderer>("farmer_up_right", p.spriteSize, kStandingOrder);
                auto& animator = root.add_component<engine::StateAnimator>();
                auto& mgr = root.add_component<PlayerManager>();
                mgr.playerAni = &animator;
                mgr.CharSpeed = p.speed;
                mgr.SelectedColor = p.selected;
                mgr.NormalColor = p.normal;
                auto& facing = root.add_component<FarmerLook>();
                facing.player = &mgr;
                facing.look = &look;

                // This child is left active, whereas the axe, the key and the sweat are hidden as
                // soon as they are built.
                SceneObject& pointer = Child(root, "Pointer", {0.3f, 0, -0.01f});
                pointer.set_local_rotation({-20, 0, 220});
                pointer.add_component<engine::SpriteRenderer>("farmer_pointer", vec2{0.5f, 0.5f}, kGroundEffectOrder);
                mgr.playerPointer = &pointer;

                SceneObject& axe = Child(root, "CutTree", {0, 0.9f, 0});
                Replayed(axe, "axe_indicator", vec2{0.75f, 0.75f}, kOverheadOrder, "chop");
                axe.set_active(false);
                mgr.cutTree = &axe;

                SceneObject& key = Child(root, "CarriedKey", {-0.32f, 0.42f, 0});
                Replayed(key, "key", vec2{0.45f, 0.45f}, kOverheadOrder, "alert");
                key.set_active(false);
                // The key's picture is controlled through KeyOnFarmer; PlayerManager gets no
                // pointer to it.
                root.add_component<KeyOnFarmer>().key = &key;

                SceneObject& drops = Child(root, "Sweat", {0.35f, 0.55f, 0});
                Replayed(drops, "sweat", vec2{0.6f, 0.6f}, kOverheadOrder, "alert");
                drops.set_active(false);
                mgr.sweat = &drops;
            }};
}

// Builds straight into the given canvas instead of returning a template, and returns the
// controller for the caller to keep working with. The target is stored as a plain pointer, so it
// must stay valid while the stick uses it.
JoyStickController& ActorTemplates::BuildJoyStick(SceneObject& canvas, PlayerManager* target) const {
    SceneObject& pad = Child(canvas, "JoyStick", {player.padPosition.x, player.padPosition.y, 0});
    auto& area = pad.add_component<engine::DragArea>();
    area.size = {player.padSize, player.padSize};
    area.sprite = "joystick_base";
    area.tint = {1, 1, 1, 0.55f};  // see-through: the field under the pad stays readable
    // A child of the pad placed at its centre, so the knob's position is its offset from rest.
    SceneObject& knob = Child(pad, "Stick");
    auto& knobImage = knob.add_component<engine::Image>();
    knobImage.size = {player.knobSize, player.knobSize};
    knobImage.sprite = "joystick_knob";
    knobImage.tint = {1, 1, 1, 0.8f};
    knobImage.catches_pointer = false;  // the pad takes the finger, over the knob too
    auto& joy = pad.add_component<JoyStickController>();
    joy.Stick = &knob;
    joy.Player = target;
    return joy;
}

// Sets nothing but the target; the controller's other settings keep their defaults. The pointer is
// stored without a check.
CameraController& ActorTemplates::FollowWith(SceneObject& camera, SceneObject* target) const {
    auto& follow = camera.add_component<CameraController>();
    follow.Target = target;
    return follow;
}

// ---- Towers, traps, poo, ghosts ------------------------------------------------------------------

engine::ObjectTemplate ActorTemplates::Tower(int level) const {
    // Levels count from 1 and the array from 0. Out-of-range levels are pulled in rather than
    // refused: 0 builds "Tower1" and 7 builds "Tower3".
    size_t i = static_cast<size_t>(std::clamp(level, 1, 3) - 1);
    TowerValues v = towers[i];
    int areaLayer = towerAreaLayer;
    Shape shot = bullet;
    auto sound = towerSound;
    return {"Tower" + std::to_string(i + 1), [v, areaLayer, shot, sound](SceneObject& root) {
                // The root stands for the tower's reach: a trigger circle as wide as its range, on
                // its own layer. The bullets below get their layer from the bullet shape instead.
                root.set_layer(areaLayer);
                auto& area = root.add_component<engine::CircleCollider>(v.range);
                area.is_trigger = true;
                auto& source = root.add_component<engine::AudioSource>();
                source.clip = sound;
                source.role = "tower";
                auto& mgr = root.add_component<TowerMgr>();
                mgr.TowerPower = v.power;
                // The animation moves the tower's drawing only; its bullets fly on their own.
                SceneObject& look = Child(root, "Look");
                Sprite(look, v.look, kStandingOrder);
                auto& skeleton = look.add_component<engine::Skeleton>();
                // Started here with looping on, so the tower idles from the moment it is built.
                skeleton.play("idle", true);
                mgr.skeletonAnimation = &skeleton;
                mgr.obj = &look;
                // All the bullets a tower will have from this builder are made up front, hidden,
                // and listed in TowerMgr. They are children of the root rather than of the
                // drawing, and kinematic, so collisions do not push them off course.
                for (int b = 0; b < v.bullets; ++b) {
                    SceneObject& one = Child(root, "Bullet" + std::to_string(b + 1));
                    one.set_tag("Bullet");
                    Body(one, engine::BodyType::kinematic, shot);
                    Sprite(one, v.bulletLook, kEffectOrder);
                    one.set_active(false);
                    mgr.bullet.push_back(&one);
                }
            }};
}

engine::ObjectTemplate ActorTemplates::Trap() const {
    ThingValues v = trap;
    return {"Trap", [v](SceneObject& root) {
                root.set_tag("Trap");
                root.set_layer(v.shape.layer);
                // A bare collider without a rigid body: the trap takes part in contacts but is not
                // moved by physics.
                auto& c = root.add_component<engine::CircleCollider>(v.shape.radius);
                c.is_trigger = v.shape.trigger;
                Sprite(root, v.look, kGroundOrder);
            }};
}

// Built like the trap, from its own values; the tag is what tells the two apart on contact.
engine::ObjectTemplate ActorTemplates::Poo() const {
    ThingValues v = poo;
    return {"Poo", [v](SceneObject& root) {
                root.set_tag("Poo");
                root.set_layer(v.shape.layer);
                auto& c = root.add_component<engine::CircleCollider>(v.shape.radius);
                c.is_trigger = v.shape.trigger;
                Sprite(root, v.look, kGroundOrder);
            }};
}

engine::ObjectTemplate ActorTemplates::Ghost() const {
    ThingValues v = ghost;
    return {"Ghost", [v](SceneObject& root) {
                // The ghost moves, so it gets a full dynamic body, with the path agent on the same
                // object. Whether its circle blocks or merely detects comes from the trigger flag
                // in its values.
                Body(root, engine::BodyType::dynamic, v.shape);
                auto& agent = root.add_component<engine::PathAgent>();
                agent.max_speed = v.speed;
                agent.can_search = false;  // it waits until it is sent
                root.add_component<engine::DestinationSetter>();
                root.add_component<GhostMgr>();
                Sprite(root, v.look, kStandingOrder);
            }};
}

}  // namespace scenes
