/*
 * Plays the headless game with random input for a set number of stages and checks its rules after
 * every frame. In each turn of the loop in `run` the bot queues pointer events and commands, the
 * world advances by one fixed step, and the checker compares the result with what it remembers.
 * The checker also listens to the game's events during the frame, so its own gold sum is ready
 * when the frame ends. Bot, checker and loop share one Figures, and the first failure recorded
 * there ends the run.
 */
#include "Soak.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <random>
#include <set>

#include <nlohmann/json.hpp>

#include "app/GameSetup.hpp"
#include "app/Options.hpp"
#include "common/GameFramework.hpp"
#include "engine/ads.hpp"
#include "engine/input.hpp"
#include "engine/scene_object.hpp"
#include "engine/scripted_ads.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "shell/MainController.hpp"
#include "stage/InGameMgr.hpp"

namespace soak {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// The two pointers need different ids, so that a tap's up event does not let go of the held
// joystick.
constexpr int kTapPointer = 1;
constexpr int kStickPointer = 2;

// Visits the object first and then its children, depth first. What the visitor returns is ignored,
// so a `return` inside it skips the rest of that one object and the walk goes on.
template <class F>
void each_object(const engine::SceneObject& obj, F&& f) {
    f(obj);
    for (size_t i = 0; i < obj.child_count(); ++i) each_object(*obj.child(i), f);
}

// A thumb on the joystick and a finger on the buttons, both at random.
class Bot {
public:
    Bot(engine::World& world, unsigned long long seed, Figures& figures) : world_(world), rng_(seed), fig_(figures) {}

    // Called before every frame with the seconds spent in the current place (stage or not).
    void before_frame(bool in_stage, double seconds_here, double stage_limit, double lobby_limit) {
        // The bot acts only when the countdown runs out. pick(4, 40) gives 4 to 39 frames, about
        // 0.07 to 0.65 s between two actions.
        if (--wait_ > 0) return;
        wait_ = pick(4, 40);
        // The time limits come before the dice, so once a place has lasted too long every action
        // goes towards the way out.
        if (in_stage && seconds_here > stage_limit) return leave_stage();
        if (!in_stage && seconds_here > lobby_limit) return head_for_stage();
        // The roll is 0 to 99. In a stage that means 40 % stick moves, 8 % releases, 3 % advert
        // settings, 2 % gold and 47 % taps. In the lobby 51 % go to advert settings, 19 % first
        // try a way into a stage, and the rest are taps.
        int roll = pick(0, 100);
        if (in_stage && roll < 40) return hold();
        if (in_stage && roll < 48) return release();
        if (roll < 51) return answer_ads();
        if (in_stage && roll < 53) return gold();
        if (!in_stage && roll < 70 &&
            tap_first({"StartGame", "OpenAdverPage", "ChangeLanguage:KOREAN", "ChangeLanguage:ENGLISH", "CloseTutorial",
                       "TutorialStart"}))
            return;
        // A stage is left by the lobby button only once its result shows (or past its time).
        tap_any(in_stage && !world_.find("GameResultPanel"));
    }
    // The stick may still be held when the stage goes away. Releasing it here keeps the pointer
    // from staying down in the lobby, and the next hold starts with a fresh down event.
    void stage_ended() { release(); }

private:
    // The upper end is exclusive: pick(0, 5) gives 0 to 4. `hi` must be greater than `lo`, since
    // the distribution needs a range that is not empty.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi - 1)(rng_); }

    // The buttons a finger can reach: shown, and on top where their centre is.
    std::vector<engine::Button*> shown_buttons(bool stay = false) const {
        std::vector<engine::Button*> out;
        for (auto& root : world_.roots())
            each_object(*root, [&](const engine::SceneObject& o) {
                // ExitGame is left out because a quit ends the soak and is recorded as a failure.
                // GoLobby is left out only when the caller wants to stay.
                if (!o.active() || o.name() == "ExitGame" || (stay && o.name() == "GoLobby")) return;
                auto* b = o.get_component<engine::Button>();
                // The hit test at the button's centre must return this very button; one covered
                // there by another widget is not tapped.
                if (b && b->shown() && engine::Input::hit(world_.roots(), b->screen_rect().center()) == b)
                    out.push_back(b);
            });
        return out;
    }
    void tap(engine::Widget& w) {
        // Down and up are queued together before the next world.frame, at the same point, so a tap
        // never stays half done between two actions.
        engine::vec2 p = w.screen_rect().center();
        world_.input().push_pointer({engine::PointerPhase::down, kTapPointer, p});
        world_.input().push_pointer({engine::PointerPhase::up, kTapPointer, p});
        ++fig_.taps;
    }
    void tap_any(bool stay) {
        auto buttons = shown_buttons(stay);
        // The check for an empty list also guards pick, which could not draw from a range of no
        // buttons.
        if (!buttons.empty()) tap(*buttons[pick(0, static_cast<int>(buttons.size()))]);
    }
    // Taps the first of these that is shown; false when none is.
    bool tap_first(std::initializer_list<const char*> names) {
        // The order of the names is the order of preference, whatever the order of the buttons in
        // the scene.
        for (const char* n : names)
            for (auto* b : shown_buttons())
                if (b->object().name() == n) {
                    tap(*b);
                    return true;
                }
        return false;
    }
    // Past its time in a place the bot takes the way out, or any reachable button when the way is
    // covered (a panel on top), so that it never stays stuck.
    void leave_stage() {
        // The stick is let go first, so the hold does not outlast the attempt to leave.
        release();
        if (!tap_first({"GoLobby", "OpenSetting"})) tap_any(false);
    }
    void head_for_stage() {
        // Buttons that close or page through a panel come first, as StartGame can't be reached
        // while a panel covers it.
        if (!tap_first({"CloseSetting", "CloseTutorial", "TutorialStart", "TutorialNextPage", "ChangeLanguage:KOREAN",
                        "StartGame", "OpenAdverPage"}))
            tap_any(false);
    }
    void hold() {
        engine::SceneObject* stick = world_.find("JoyStick");
        auto* w = stick ? stick->get_component<engine::Widget>() : nullptr;
        if (!w || !w->shown()) return;
        engine::rect r = w->screen_rect();
        // Only the first call of a hold sends a down event. Later calls just move the same
        // pointer, measured from the centre stored in origin_, until release() ends the hold.
        if (!holding_) {
            origin_ = r.center();
            world_.input().push_pointer({engine::PointerPhase::down, kStickPointer, origin_});
            holding_ = true;
        }
        // Anywhere from the middle to past the rim of the pad.
        float angle = static_cast<float>(pick(0, 3600)) * 0.1f * 0.017453292f;
        // pick gives 0 to 129 hundredths of the pad's height. On a pad 200 high the thumb lands 0
        // to 258 from the centre, while the rim is 100 away.
        float reach = r.h * 0.01f * static_cast<float>(pick(0, 130));
        world_.input().push_pointer({engine::PointerPhase::move,
                                     kStickPointer,
                                     {origin_.x + std::cos(angle) * reach, origin_.y + std::sin(angle) * reach}});
        ++fig_.holds;
    }
    void release() {
        // Without a hold nothing is sent, so callers may release at any time and no up event goes
        // out without its down.
        if (!holding_) return;
        world_.input().push_pointer({engine::PointerPhase::up, kStickPointer, origin_});
        holding_ = false;
    }
    void answer_ads() {
        // With any other advert service the cast gives null and the action does nothing.
        auto* ads = dynamic_cast<engine::ScriptedAdService*>(&world_.ads());
        if (!ads) return;
        using A = engine::ScriptedAdService::Answer;
        // Five equally likely changes. Readiness and answer are set separately, and the bot leaves
        // each as it is until a later roll changes it, so an unready service can last for many
        // actions.
        switch (pick(0, 5)) {
            case 0: ads->set_ready(false); break;
            case 1: ads->set_ready(true); break;
            case 2: ads->set_answer(A::finished); break;
            case 3: ads->set_answer(A::skipped); break;
            default: ads->set_answer(A::failed); break;
        }
    }
    // The developer console's gold, now and then, so that the key and the dearer buildings come into
    // play; it pays through GainGold like everything else.
    void gold() {
        // Pays 0 to 11000 in whole thousands; a command for 0 is counted too.
        world_.console().run("gold " + std::to_string(pick(0, 12) * 1000));
        ++fig_.gold_commands;
    }

    engine::World& world_;
    std::mt19937_64 rng_;
    Figures& fig_;
    // Starting at 1 makes the very first call act, as the countdown drops to 0 at once.
    int wait_ = 1;
    bool holding_ = false;
    engine::vec2 origin_;
};

// The rules, checked after every frame.
class Checker {
public:
    // Both sinks capture `this`, so the checker has to stay at the same address while the world is
    // running.
    Checker(engine::World& world, Figures& figures) : world_(world), fig_(figures) {
        world_.events().set_sink(
            [this](std::string_view kind, const nlohmann::json& fields) { on_event(kind, fields); });
        // Every error line is counted, but only the first ten different texts are kept as samples.
        // Error lines are not failures and do not stop the run.
        world_.log().add_sink([this](engine::Log::Level level, std::string_view text) {
            if (level != engine::Log::Level::error) return;
            ++fig_.error_lines;
            auto& seen = fig_.error_samples;
            if (seen.size() < 10 && std::find(seen.begin(), seen.end(), text) == seen.end()) seen.emplace_back(text);
        });
    }

    void after_frame() {
        check_placements();
        check_cash();
        InGameMgr* stage = GameFramework::gameMgr;
        // A changed pointer means a stage was entered or left. The pools found at the end of its
        // first frame become the baseline for check_pools.
        if (stage != stage_) {
            stage_ = stage;
            if (stage) remember_pools(*stage);
        }
        if (!stage) {
            gold_ = 0;  // the next stage starts from nothing and pays its starting gold through GainGold
            return;
        }
        check_pools(*stage);
        // Finds gold that changed without an event, which on_event alone could not notice.
        if (stage->gold != gold_)
            fail("the stage's gold is " + std::to_string(stage->gold) + " but its gold events add up to " +
                 std::to_string(gold_));
    }
    bool ok() const { return fig_.failures.empty(); }

private:
    void fail(const std::string& what) {
        // `stages` counts the stages already left, so the current one is one higher. A failure
        // raised by an event during world.frame comes before `run` counts that frame and shows the
        // previous frame's number and time.
        fig_.failures.push_back("frame " + std::to_string(fig_.frames) + " (t " + std::to_string(fig_.game_seconds) +
                                " s, stage " + std::to_string(fig_.stages + 1) + "): " + what);
    }
    void on_event(std::string_view kind, const nlohmann::json& f) {
        if (kind == "gold") {
            // The sum is updated before the comparison, since the event carries the value after
            // the change: from 300, a change of -30 must come with the value 270.
            gold_ += f.value("change", 0);
            if (f.value("value", 0) != gold_)
                fail("a gold event says " + f.dump() + " but the changes add up to " + std::to_string(gold_));
        } else if (kind == "result") {
            (f.value("won", false) ? fig_.cleared : fig_.failed)++;
        }
    }

    void check_placements() {
        for (auto& root : world_.roots())
            each_object(*root, [&](const engine::SceneObject& o) {
                engine::vec3 p = o.local_position(), s = o.local_scale(), r = o.local_rotation();
                // Infinity is caught as well as NaN. One bad number is enough, so each object
                // gives at most one failure per frame.
                for (float v : {p.x, p.y, p.z, s.x, s.y, s.z, r.x, r.y, r.z})
                    if (!std::isfinite(v)) return fail("object " + o.name() + " has a placement that is not a number");
            });
    }
    void check_cash() {
        engine::SceneObject* ui = world_.find("MainUI");
        auto* ctr = ui ? ui->get_component<MainController>() : nullptr;
        // Before the main UI exists, or while no CASH is stored, there is nothing to compare.
        if (!ctr || !world_.settings().has("CASH")) return;
        int stored = world_.settings().get_int("CASH");
        if (stored != ctr->Cash)
            fail("the stored CASH is " + std::to_string(stored) + " but MainController's Cash is " +
                 std::to_string(ctr->Cash));
    }

    // The free and the placed list of each pool: traps, poo, houses and towers by level, wolves.
    using Objects = std::vector<const engine::SceneObject*>;
    template <class L>
    static Objects objects(const L& list) {
        return {list.begin(), list.end()};
    }
    std::vector<std::pair<Objects, Objects>> pools(const InGameMgr& s) const {
        // The order is fixed: traps, poo, wolves, then houses and towers by level. pool_name and
        // grows know a pool only by its index in this list, so all three must change together.
        std::vector<std::pair<Objects, Objects>> out{{objects(s.TrapPool), objects(s.ActiveTrapPool)},
                                                     {objects(s.PooPool), objects(s.PooActivePool)},
                                                     {objects(s.WolfPool), objects(s.WolfActivePool)}};
        for (size_t i = 0; i < s.HousePool.size() && i < s.HouseActivePool.size(); ++i)
            out.push_back({objects(s.HousePool[i]), objects(s.HouseActivePool[i])});
        for (size_t i = 0; i < s.TowerPool.size() && i < s.TowerActivePool.size(); ++i)
            out.push_back({objects(s.TowerPool[i]), objects(s.TowerActivePool[i])});
        return out;
    }
    static const char* pool_name(size_t k) {
        static const char* names[] = {"trap",    "poo",     "wolf",    "house 1", "house 2",
                                      "house 3", "house 4", "tower 1", "tower 2", "tower 3"};
        return k < std::size(names) ? names[k] : "extra";
    }
    // Towers, traps and poo grow by 5 when their free list runs out; houses and wolves never grow.
    static bool grows(size_t k) { return k < 2 || k >= 7; }
    void remember_pools(const InGameMgr& s) {
        members_.clear();
        for (auto& [free, placed] : pools(s)) {
            std::set<const engine::SceneObject*> all(free.begin(), free.end());
            all.insert(placed.begin(), placed.end());
            members_.push_back(std::move(all));
        }
    }
    // Each object sits in exactly one list of one pool; a pool never loses an object and grows only
    // as its kind may.
    void check_pools(const InGameMgr& s) {
        auto lists = pools(s);
        // The loop below indexes both lists with the same k, so a different number of pools has to
        // end the check here.
        if (lists.size() != members_.size()) return fail("the number of object pools changed");
        // `seen` covers one pool and `everywhere` all of them, so an object that is both free and
        // placed is caught, and so is one that strayed into another pool.
        std::set<const engine::SceneObject*> everywhere;
        for (size_t k = 0; k < lists.size(); ++k) {
            const std::string name = pool_name(k);
            std::set<const engine::SceneObject*> seen;
            for (const Objects* l : {&lists[k].first, &lists[k].second})
                for (auto* obj : *l)
                    if (!seen.insert(obj).second || !everywhere.insert(obj).second)
                        return fail(name + " pool: " + obj->name() + " is in the lists twice");
            for (auto* obj : members_[k])
                if (!seen.count(obj)) return fail(name + " pool lost " + obj->name());
            // All known members were found just above, so this difference can't go below zero. For
            // traps, 10 growing to 15 or 20 passes, while 13 fails; a wolf or house pool may gain
            // nothing.
            size_t gained = seen.size() - members_[k].size();
            if (gained && (!grows(k) || gained % 5 != 0))
                return fail(name + " pool grew by " + std::to_string(gained) + " to " + std::to_string(seen.size()));
            // The grown set becomes the new baseline, so objects added later may not vanish
            // either.
            members_[k] = std::move(seen);
        }
    }

    engine::World& world_;
    Figures& fig_;
    InGameMgr* stage_ = nullptr;
    int gold_ = 0;
    std::vector<std::set<const engine::SceneObject*>> members_;
};

// The process id in the name keeps soaks that run side by side from sharing one settings file.
std::string temp_settings() {
    return (std::filesystem::temp_directory_path() / ("barn_soak_" + std::to_string(::getpid()) + ".db")).string();
}

}  // namespace

Figures run(const Config& config) {
    Figures fig;
    const std::string settings = config.settings.empty() ? temp_settings() : config.settings;
    app::Options o;
    o.headless = true;
    o.seed = config.seed;
    o.settings = settings;
    auto started = std::chrono::steady_clock::now();
    {
        // The inner block destroys the world before the temporary settings files are removed
        // below.
        engine::World world;
        // The checker is built before setup_world so that its sinks also receive the events and
        // errors of the setup.
        Checker checker(world, fig);
        // The bot draws from its own generator, seeded from the same number, so its choices repeat
        // with the seed: seed 1 gives 7920.
        Bot bot(world, config.seed * 7919 + 1, fig);
        app::setup_world(world, o, config.executable);
        double since = 0;  // real seconds in the current place
        bool in_stage = false;
        while (fig.stages < config.stages && checker.ok() && !world.device().quit_requested) {
            bot.before_frame(in_stage, since, config.stage_seconds, config.lobby_seconds);
            world.frame(kFrame);
            ++fig.frames;
            // Worked out from the frame count instead of added up, so rounding errors don't pile
            // up over a long run.
            fig.game_seconds = static_cast<double>(fig.frames) * kFrame;
            since += kFrame;
            checker.after_frame();
            // A stage is under way exactly as long as the game manager exists.
            bool now = GameFramework::gameMgr != nullptr;
            if (now != in_stage) {
                if (in_stage) {
                    // A stage counts when it is left, whether it was won, lost or abandoned, so
                    // `stages` can be higher than cleared and failed together.
                    ++fig.stages;
                    bot.stage_ended();
                    fig.wall_seconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                    // The callback is optional and gets the figures as they stand, with the wall
                    // time just brought up to date.
                    if (config.after_stage) config.after_stage(fig);
                }
                in_stage = now;
                since = 0;
            }
        }
        if (world.device().quit_requested) fig.failures.push_back("the game quit");
    }
    // Only the run's own temporary database and its two side files are deleted; a settings file
    // named in the config stays.
    if (config.settings.empty())
        for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(settings + ext);
    fig.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return fig;
}

}  // namespace soak
