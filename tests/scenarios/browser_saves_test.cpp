// The settings in the browser's storage, shared by two tabs of the game: what each tab earns adds
// to what the other stored, the furthest stage never moves back, and a batch the storage could not
// take is not lost from the next one.
#include <gtest/gtest.h>

#include <climits>

#include "app/BrowserSaves.hpp"
#include "engine/log.hpp"
#include "engine/settings_store.hpp"

namespace {

// The page's storage as web/saves.js keeps it: one batch of operations at a time, in order.
struct PageStorage {
    nlohmann::json values = nlohmann::json::object();
    bool available = true;

    bool apply(const nlohmann::json& ops, std::string& why) {
        if (!available) {
            why = "no storage";
            return false;
        }
        for (auto& op : ops) {
            const std::string key = op["key"];
            const std::string kind = op["op"];
            long long now = values.contains(key) && values[key].is_number_integer() ? values[key].get<long long>() : 0;
            if (kind == "set") values[key] = op["value"];
            else if (kind == "remove") values.erase(key);
            else if (kind == "add")
                values[key] = std::clamp<long long>(now + op["by"].get<long long>(), INT_MIN, INT_MAX);
            else if (kind == "raise") values[key] = std::max<long long>(now, op["value"].get<long long>());
            else ADD_FAILURE() << "unknown operation " << kind;
        }
        return true;
    }
};

// A tab opens the game: it reads the storage as it is now.
std::unique_ptr<engine::SettingsStore> open_tab(PageStorage& page, engine::Log& log) {
    auto send = [&page](const nlohmann::json& ops, std::string& why) { return page.apply(ops, why); };
    auto saves = std::make_unique<app::BrowserSaves>(page.values, send);
    engine::SettingsValues values = saves->values();
    return std::make_unique<engine::SettingsStore>(std::move(saves), std::move(values), "the page", &log);
}

TEST(BrowserSaves, TwoTabsNeverLoseEachOthersCashOrProgress) {
    PageStorage page;
    page.values = {{"CASH", 100}, {"STAGE", 103}, {"Language", "KOREAN"}, {"isBGMOn", 1}};
    engine::Log log;
    auto first = open_tab(page, log), second = open_tab(page, log);
    EXPECT_EQ(first->get_int("CASH"), 100);
    EXPECT_EQ(second->get_text("Language"), "KOREAN");

    first->add_int("CASH", 50);    // earned in the first tab
    second->add_int("CASH", 20);   // and in the second, which still saw 100
    second->add_int("CASH", -30);  // then spent there
    first->raise_int("STAGE", 106);
    second->raise_int("STAGE", 104);  // the second tab clears a stage the first is past
    second->set_text("Language", "ENGLISH");
    first->set_int("isBGMOn", 0);
    first->remove("isBGMOn");
    EXPECT_EQ(page.values["CASH"], 140);
    EXPECT_EQ(page.values["STAGE"], 106);
    EXPECT_EQ(page.values["Language"], "ENGLISH");
    EXPECT_FALSE(page.values.contains("isBGMOn"));
    // Each tab reads its own writes.
    EXPECT_EQ(first->get_int("CASH"), 150);
    EXPECT_EQ(second->get_int("STAGE"), 104);

    // A reload reads what both tabs kept.
    auto reloaded = open_tab(page, log);
    EXPECT_EQ(reloaded->get_int("CASH"), 140);
    EXPECT_EQ(reloaded->get_int("STAGE"), 106);
    EXPECT_EQ(reloaded->get_text("Language"), "ENGLISH");
}

TEST(BrowserSaves, CashEarnedWhileTheStorageIsAwayLandsOnceItIsBack) {
    PageStorage page;
    engine::Log log;
    auto tab = open_tab(page, log);  // a first visit: nothing stored yet
    tab->add_int("CASH", 40);
    EXPECT_EQ(page.values["CASH"], 40);
    page.available = false;
    tab->add_int("CASH", 25);
    tab->flush();
    EXPECT_EQ(tab->get_int("CASH"), 65) << "the game plays on with what it earned";
    EXPECT_EQ(tab->pending(), 1u) << "the gain is kept until the storage takes it";
    EXPECT_FALSE(tab->save_problem().empty());
    EXPECT_EQ(page.values["CASH"], 40);
    page.available = true;
    tab->flush();
    EXPECT_EQ(tab->pending(), 0u);
    EXPECT_EQ(page.values["CASH"], 65);
    tab->add_int("CASH", 5);
    EXPECT_EQ(page.values["CASH"], 70);
    EXPECT_TRUE(tab->save_problem().empty());
}

TEST(BrowserSaves, WhatTheGameDidNotWriteIsLeftUnread) {
    PageStorage page;
    page.values = {{"CASH", 12}, {"huge", 1e12}, {"list", {1, 2}}, {"ratio", 0.5}};
    engine::Log log;
    auto tab = open_tab(page, log);
    EXPECT_EQ(tab->get_int("CASH"), 12);
    EXPECT_FALSE(tab->has("huge"));
    EXPECT_FALSE(tab->has("list"));
    EXPECT_FALSE(tab->has("ratio"));
}

}  // namespace
