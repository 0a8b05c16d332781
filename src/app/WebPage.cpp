#include "app/WebPage.hpp"

#include "app/BrowserSaves.hpp"
#include "engine/json_text.hpp"
#include "engine/settings_store.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include <string>

#include "app/StateReport.hpp"
#include "engine/console.hpp"
#include "engine/world.hpp"

namespace {

engine::World* page_world = nullptr;

// The page's script (web/page.js) read the saves before the game started, and keeps the changes.
// The bodies are JavaScript, which the C++ formatter would break ("!==" into "!= =").
// clang-format off
EM_JS(int, page_has_document, (), { return typeof document !== 'undefined' ? 1 : 0; });
EM_JS(int, page_saves_length, (), { return lengthBytesUTF8(barnguardSaves.loadedJson()) + 1; });
EM_JS(void, page_saves_copy, (char* out, int size), { stringToUTF8(barnguardSaves.loadedJson(), out, size); });
EM_JS(int, page_saves_keep, (const char* operations), { return barnguardSaves.keep(UTF8ToString(operations)); });
EM_JS(void, page_game_ended, (int status), { if (Module.onGameEnded) Module.onGameEnded(status); });
// clang-format on

}  // namespace

// The game's state as the headless runner's --state file holds it, for the page's tests.
extern "C" EMSCRIPTEN_KEEPALIVE const char* barnguard_state() {
    static std::string text;
    text = page_world ? engine::json_text(app::state_report(*page_world), -1, engine::BadUtf8::replace) : "null";
    return text.c_str();
}

// A developer console command in the page ("cash 100"); the console's answer, empty when it was done.
extern "C" EMSCRIPTEN_KEEPALIVE const char* barnguard_console(const char* command) {
    static std::string answer;
    answer = page_world ? page_world->console().run(command) : "the game has not started";
    return answer.c_str();
}

namespace app {

bool web_page() { return page_has_document() != 0; }

void web_page_attach(engine::World* world) { page_world = world; }

void web_page_ended(int status) { page_game_ended(status); }

std::unique_ptr<engine::SettingsStore> web_page_saves(engine::Log* log) {
    std::string text(static_cast<size_t>(page_saves_length()), '\0');
    page_saves_copy(text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    auto stored = engine::parse_json_or_discarded(text);
    auto send = [](const nlohmann::json& operations, std::string& why) {
        if (page_saves_keep(engine::json_text(operations).c_str())) return true;
        why = "the browser keeps no storage for this page";
        return false;
    };
    auto saves = std::make_unique<BrowserSaves>(stored, send);
    engine::SettingsValues values = saves->values();
    return std::make_unique<engine::SettingsStore>(std::move(saves), std::move(values), "the browser's storage", log);
}

}  // namespace app

#else

namespace app {

bool web_page() { return false; }
void web_page_attach(engine::World*) {}
void web_page_ended(int) {}
std::unique_ptr<engine::SettingsStore> web_page_saves(engine::Log*) { return nullptr; }

}  // namespace app

#endif
