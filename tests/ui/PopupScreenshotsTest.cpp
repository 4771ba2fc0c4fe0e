/*
 * Opens the eight menu popups through the manager, first in Classic mode and then in VIP, paints
 * each offscreen and saves it as a PNG. The checks catch a popup that does not open and a picture
 * that cannot be saved or is tiny; how it looks is left to the eye.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "MenuPopupsFixture.h"
#include "engine/ui/DrawList.h"
#include "engine/window/Window.h"
#include "ui/GameSpeedPopup.h"
#include "ui/ProfilePopup.h"
#include "ui/ProfileSettingsAvatarPopup.h"
#include "ui/SelectCountryPopup.h"
#include "ui/SettingsPopup.h"
#include "ui/SupportPopups.h"

namespace {

using namespace menu_test;

// Every menu popup painted as the window shows it, in both skins. With BINGO_SCREENSHOTS set to a
// folder the pictures are kept there to be looked at.
TEST_F(MenuPopupsTest, EveryMenuPopupPaintsInBothSkins) {
    auto painter = engine::Painter::CreateOffscreen(1280, 720);
    ASSERT_TRUE(painter);
    player->PersonalData().SetName("Lucky Ann", true);
    player->PersonalData().SetCountryCode("FR");
    const char* keep = std::getenv("BINGO_SCREENSHOTS");
    std::filesystem::path folder = keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path();
    // Functions rather than popups, because each popup is opened anew per mode, after the mode has
    // been set.
    std::vector<std::pair<std::string, std::function<PopupController*()>>> popups = {
        {"GameSpeed", [&] { return manager->ShowGameSpeedPopup(); }},
        {"Profile", [&] { return manager->ShowProfilePopup(); }},
        {"Avatar", [&] { return manager->ShowProfileSettingsAvatarPopup(); }},
        {"Country", [&] { return manager->ShowSelectCountryPopup("FR"); }},
        {"Support", [&] { return manager->ShowSupportPopup(); }},
        {"DeleteAccount", [&] { return manager->ShowDeleteAccountPopup(); }},
        {"RateUs", [&] { return manager->ShowRateUsPopup(); }},
        {"Settings", [&] { return manager->ShowSettingsPopup(false, false); }},
    };
    for (XPMode mode : {XPMode::Classic, XPMode::VIP}) {
        manager->SetCurrentMode(mode);
        for (auto& [name, show] : popups) {
            SCOPED_TRACE(name);
            PopupController* popup = show();
            ASSERT_NE(popup, nullptr);
            Frames(20);
            painter->Paint(engine::UISystem::Get().BuildDrawList());
            // In the temporary folder the process id keeps parallel runs apart, as in
            // bingo-Profile-verdane-4711.png. Kept pictures go without it, so their names are the
            // same on every run.
            auto file = folder / ("bingo-" + name + (mode == XPMode::VIP ? "-verdane" : "") +
                                 (keep ? "" : "-" + std::to_string(::getpid())) + ".png");
            ASSERT_TRUE(painter->SavePng(file.string()));
            EXPECT_GT(std::filesystem::file_size(file), 1000u);
            if (!keep) std::filesystem::remove(file);
            // Clears the popup away so that the next picture holds one popup alone.
            manager->HideAllPopups(false);
            Frames(2);
        }
    }
}

}  // namespace
