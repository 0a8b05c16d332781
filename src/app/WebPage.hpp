#pragma once
#include <memory>

namespace engine {
class Log;
class SettingsStore;
class World;
}  // namespace engine

namespace app {

// The game in a browser page, and what the page's script sees of it. Outside a browser page (the
// desktop, the web build's headless runner under node) there is no page: these do nothing.

// Whether the game runs in a browser page, which plays as a window does.
bool web_page();
// The world the page's script asks about (barnguard_state), or none.
void web_page_attach(engine::World* world);
// Tells the page the game has ended, with its exit status.
void web_page_ended(int status);
// The settings kept in the browser's storage, as the page read them before the game started.
std::unique_ptr<engine::SettingsStore> web_page_saves(engine::Log* log);

}  // namespace app
