/*
 * Checks the menu's popups as a player uses them: the manager opens one, Tap presses a button by
 * its path in the popup, and the test reads what reached the player's data, the recorded backend
 * calls, the analytics events or the opened addresses. Popups build and close over several frames,
 * so a test lets frames pass before it reads a late result. What a popup hands back is read in a
 * handler on its Hidden event. A few tests go straight to parsing, name cleaning, flags and
 * templates without opening a popup.
 */
#include <gtest/gtest.h>

#include <set>

#include "MenuPopupsFixture.h"
#include "engine/Debug.h"
#include "engine/runtime/Format.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIToggle.h"
#include "engine/window/Window.h"
#include "ui/CountryFlag.h"
#include "ui/GameSpeedPopup.h"
#include "ui/ProfilePopup.h"
#include "ui/ProfileSettingsAvatarPopup.h"
#include "ui/SelectCountryPopup.h"
#include "ui/SupportPopups.h"

namespace {

using namespace menu_test;

// ----- the country list -----

TEST(CountryList, LinesAreCodeSeparatorAndNameUpToTheLastCharacter) {
    // Must stand before the parsing, as only errors logged during its life can be counted.
    engine::LogCapture log;
    // The line ends are mixed on purpose: "\r\n", "\r" and "\n" each end a line. The name lies
    // between the first separator and the closing one, so "AD;Andorra;" gives "Andorra" and "BE;;"
    // gives an empty name but still counts as a country.
    auto countries = Country::Parse("AD;Andorra;\r\nAE;United Arab Emirates;\rAF;Afghanistan;\nBE;;\n\nX\n?Z;Bad;\nZW;Zimbabwe;");
    std::vector<Country> expected = {{"AD", "Andorra"}, {"AE", "United Arab Emirates"}, {"AF", "Afghanistan"},
                                     {"BE", ""}, {"ZW", "Zimbabwe"}};
    EXPECT_EQ(countries, expected);
    // The short line and the one whose code is not two letters are logged; the empty line is not.
    EXPECT_EQ(log.Errors().size(), 2u);
}

TEST(CountryList, TheBuiltInListHasEveryCodeOnceWithAFlag) {
    // A plain TEST has no fixture to hold a world, so this one makes its own before the list and
    // the atlas are loaded.
    engine::World world;
    auto countries = Country::ReadCountries();
    EXPECT_EQ(countries.size(), 250u);
    auto flags = engine::UIAtlas::Load("Atlases/Flags");
    // Stops the test here, as the loop below calls through this pointer.
    ASSERT_TRUE(flags);
    std::set<std::string> codes;
    for (const auto& c : countries) {
        // The insert reports false for a code already in the set, so a repeated code is named in
        // the failure.
        EXPECT_TRUE(codes.insert(c.Code).second) << c.Code;
        EXPECT_FALSE(c.Name.empty()) << c.Code;
        EXPECT_NE(flags->GetSprite(c.Code), nullptr) << c.Code;
    }
    // "00" is the entry an unsupported country falls back to, so the list and the atlas both have
    // to carry it.
    EXPECT_TRUE(codes.count("00"));
    EXPECT_TRUE(codes.count("GB"));
    EXPECT_TRUE(codes.count("JP"));
}

// Reads items through the common view base, so the same helpers serve the classic and the Verdane
// list.
class CountryPopupTest : public MenuPopupsTest {
protected:
    // n countries "C0;Country 0;" .. with codes A0..; the list of the resource replaced.
    static std::vector<std::string> UseCountries(int n) {
        std::string text;
        std::vector<std::string> codes;
        for (int i = 0; i < n; ++i) {
            // The tens pick the letter and the units the digit: 20 gives "C0" and 27 gives "C7".
            // The letter is still within A to Z up to n = 260.
            std::string code{static_cast<char>('A' + i / 10), static_cast<char>('0' + i % 10)};
            codes.push_back(code);
            text += code + ";Country " + std::to_string(i) + ";\n";
        }
        // Has to happen before the popup is shown, which is when the tests expect the replaced
        // list to be in use.
        engine::TextResources::SetOverride("CountryCodes", text);
        return codes;
    }
    // The item list has a slot for each country, and a slot is null until its item is made.
    // Counting the filled ones shows how far the building has come.
    static int MadeCount(SelectCountryPopupController* popup) {
        int n = 0;
        for (auto& item : dynamic_cast<SelectCountryPopupViewBase*>(popup->PopupView())->Items()) n += item ? 1 : 0;
        return n;
    }
    // The item must have been made already, as its slot is used without a check; an index past the
    // end throws.
    static engine::Vector3 At(SelectCountryPopupController* popup, int index) {
        auto& items = dynamic_cast<SelectCountryPopupViewBase*>(popup->PopupView())->Items();
        return items.at(index)->gameObject().localPosition();
    }
};

TEST_F(CountryPopupTest, TheClassicListStartsAtTheSelectedCountryOverSeveralFrames) {
    // Of 40 countries number 20 is selected, so the list is built downwards from 20 to 39 first
    // and then upwards from 19 to 0.
    auto codes = UseCountries(40);
    SelectCountryPopupController* popup = manager->ShowSelectCountryPopup(codes[20]);
    ASSERT_NE(popup, nullptr);
    // Items 20..32 in the first frame (the wait follows index 32), then 33..39.
    EXPECT_EQ(MadeCount(popup), 13);
    // Rows are 110 apart. The selected one stands at -55, the next at -55 - 110 = -165, and those
    // above it at 55 and 165.
    EXPECT_EQ(At(popup, 20).y, -55);
    EXPECT_EQ(At(popup, 21).y, -165);
    EXPECT_FLOAT_EQ(At(popup, 20).x, 4.58f);
    Frame();
    // The 13 items of the first frame and the seven from 33 to 39.
    EXPECT_EQ(MadeCount(popup), 20);
    Frame();  // the frame between the two passes; then 19..16 up to the wait after 16
    EXPECT_EQ(MadeCount(popup), 24);
    EXPECT_EQ(At(popup, 19).y, 55);
    EXPECT_EQ(At(popup, 18).y, 165);
    // Sixteen items are left, 15 down to 0, which brings the count from 24 to 40.
    Frames(3);
    EXPECT_EQ(MadeCount(popup), 40);
    // The preselected item reported itself: OK without a touch keeps it.
    std::string result;
    // The country is read while the popup is being hidden, when the object is still there to ask.
    // The string is declared before the subscription and so outlives it.
    auto hidden = popup->Hidden.Add([&](PopupController& p, const EventArgs&) {
        result = dynamic_cast<SelectCountryPopupController&>(p).Country();
    });
    Tap(popup, "Window/Ok");
    EXPECT_EQ(result, codes[20]);
}

TEST_F(CountryPopupTest, TheVerdaneListMovesDownWhenFewRowsFollow) {
    // Set before the popup is shown, since the mode decides which skin is opened.
    manager->SetCurrentMode(XPMode::VIP);
    auto codes = UseCountries(30);
    SelectCountryPopupController* popup = manager->ShowSelectCountryPopup(codes[27]);
    ASSERT_NE(popup, nullptr);
    // Two columns, at x 0 and 1009, with rows 117 apart. Items 26 and 27 share a row, and 28
    // starts the next at -530 - 117 = -647. Only that one row follows the selection, so the
    // selected row stands at -530, well below the top.
    EXPECT_EQ(At(popup, 26).x, 0);
    EXPECT_EQ(At(popup, 26).y, -530);
    EXPECT_EQ(At(popup, 27).x, 1009);
    EXPECT_EQ(At(popup, 27).y, -530);
    EXPECT_EQ(At(popup, 28).y, -647);
    Frames(4);
    EXPECT_EQ(MadeCount(popup), 30);
    // Item 0 is 13 rows above item 26, two items to a row: -530 + 1521 = 991.
    EXPECT_EQ(At(popup, 0).y, -530 + 13 * 117);
}

TEST_F(CountryPopupTest, ClosingWithoutOkKeepsTheCodeGivenAndAnUnknownCodeListsEverything) {
    auto codes = UseCountries(5);
    SelectCountryPopupController* popup = manager->ShowSelectCountryPopup("XX");
    Frames(3);
    EXPECT_EQ(MadeCount(popup), 5);
    // No item matches "XX", so all five are laid out upwards as if the selection stood just past
    // the end: item 4 at 55 and item 0 four rows higher, at 495.
    EXPECT_EQ(At(popup, 4).y, 55);
    EXPECT_EQ(At(popup, 0).y, 55 + 4 * 110);
    // A value no country has, so a handler that did not run can be told from one that returned an
    // empty code.
    std::string result = "<none>";
    auto hidden = popup->Hidden.Add([&](PopupController& p, const EventArgs&) {
        result = dynamic_cast<SelectCountryPopupController&>(p).Country();
    });
    Tap(popup, "Window/Close");
    Frames(2);
    EXPECT_EQ(result, "XX");
}

// ----- flags -----

TEST_F(MenuPopupsTest, AnUnsupportedCountryShowsAndStoresTheUnknownFlag) {
    engine::GameObject* o = engine::GameObject::Create("Flag");
    auto* flag = o->AddComponent<engine::UISprite>();
    flag->SetAtlas(engine::UIAtlas::Load("Atlases/Flags"));
    // The size is set by hand so that the loop can check that changing the sprite leaves it at 60
    // by 40.
    flag->SetDimensions(60, 40);
    struct Case {
        std::optional<std::string> code;
        std::string shown;
        std::optional<std::string> stored;
    };
    // An empty code and no code at all are separate cases, and both end as a stored "00". The
    // player's data is rewritten along with the picture, so after "XX" the old code is gone.
    for (const Case& c : std::vector<Case>{{"FR", "FR", "FR"}, {"XX", "00", "00"}, {"", "00", "00"},
                                           {std::nullopt, "00", "00"}}) {
        player->PersonalData().SetCountryCode(c.code);
        CountryFlag::ShowAndStore(flag, player->PersonalData());
        EXPECT_EQ(flag->spriteName(), c.shown);
        EXPECT_EQ(player->PersonalData().CountryCode(), c.stored);
        EXPECT_EQ(flag->width(), 60);
        EXPECT_EQ(flag->height(), 40);
    }
    // Without a flag atlas nothing can be told supported, and the player's country stays.
    player->PersonalData().SetCountryCode("FR");
    flag->SetAtlas(nullptr);
    CountryFlag::ShowAndStore(flag, player->PersonalData());
    EXPECT_EQ(player->PersonalData().CountryCode(), "FR");
}

// A flag of the shipped atlas as the country list draws it: France is blue, white and red from the
// hoist, Germany black, red and gold from the top.
TEST_F(MenuPopupsTest, PlainFlagsAreDrawnAsTheyAre) {
    auto painter = engine::Painter::CreateOffscreen(1280, 720);
    ASSERT_TRUE(painter);
    // Positions count from the middle of the 1280 by 720 picture, so x -200 falls on pixel 640 -
    // 200 = 440 and x 200 on pixel 840. Each flag reaches 48 pixels to either side and 32 up and
    // down.
    auto place = [](const char* code, float x) {
        auto* flag = engine::GameObject::Create(code)->AddComponent<engine::UISprite>();
        flag->gameObject().SetLocalPosition({x, 0, 0});
        flag->SetAtlas(engine::UIAtlas::Load("Atlases/Flags"));
        flag->SetSpriteName(code);
        flag->SetDimensions(96, 64);
        flag->SetDepth(100);
    };
    place("FR", -200);
    place("DE", 200);
    Frame();
    painter->Paint(engine::UISystem::Get().BuildDrawList());
    // A pixel comes as four bytes; the fourth is left out, since only the colour is compared.
    auto pixel = [&](int x, int y) {
        std::uint8_t px[4];
        EXPECT_TRUE(painter->ReadPixel(x, y, px));
        return std::vector<int>{px[0], px[1], px[2]};
    };
    // Each channel may be off by up to 12, so for a wanted 85 anything from 73 to 97 passes.
    auto near = [](std::vector<int> got, std::vector<int> want) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] - want[i]) > 12) return false;
        return true;
    };
    // France's bands at x 440 - 48 + 16, + 48, + 80; Germany's at y 360 - 32 + 10, + 32, + 54.
    EXPECT_TRUE(near(pixel(408, 360), {0, 85, 164}));
    EXPECT_TRUE(near(pixel(440, 360), {255, 255, 255}));
    EXPECT_TRUE(near(pixel(472, 360), {239, 65, 53}));
    EXPECT_TRUE(near(pixel(840, 338), {0, 0, 0}));
    EXPECT_TRUE(near(pixel(840, 360), {221, 0, 0}));
    EXPECT_TRUE(near(pixel(840, 382), {255, 206, 0}));
}

// Until another player's or the player's own picture comes (offline it never does), the avatar shows
// the default figure alone: nothing is drawn over its face.
TEST_F(MenuPopupsTest, AnAvatarWaitingForItsPictureShowsTheFigureAlone) {
    // The templates are made without their controllers, so this checks what they hold before any
    // code has changed them, in both skins.
    for (const char* path : {"Popups/Profile", "Popups/Verdane/Profile", "Popups/Settings", "Popups/Verdane/Settings",
                             "Popups/Items/AvatarItem", "Popups/Items/AvatarItemVerdane"}) {
        SCOPED_TRACE(path);
        engine::GameObject* popup = engine::Instantiate(engine::Template::Load(path));
        ASSERT_NE(popup, nullptr);
        int figures = 0;
        // Inactive children are searched too, so a "loading" sprite that is merely switched off
        // also fails the test.
        for (auto* sprite : popup->GetComponentsInChildren<engine::UISprite>(true)) {
            EXPECT_NE(sprite->spriteName(), "loading") << sprite->gameObject().name();
            figures += sprite->spriteName() == "avatar_default";
        }
        EXPECT_GE(figures, 1);
        // Removed at once, so that the templates do not pile up in the world from one turn to the
        // next.
        engine::DestroyImmediate(popup);
    }
}

// ----- game speed -----

TEST_F(MenuPopupsTest, GameSpeedStepsAreStoredAtOnceWithinOneToFive) {
    // Past the upper end on purpose. Opening the popup brings both the view and the player to 5,
    // and the correction is reported with the same event as a tap.
    player->SetGameSpeed(7);
    GameSpeedPopupController* popup = manager->ShowGameSpeedPopup();
    ASSERT_NE(popup, nullptr);
    auto* view = dynamic_cast<GameSpeedPopupView*>(popup->PopupView());
    EXPECT_EQ(view->Speed(), 5);
    EXPECT_EQ(player->GameSpeed(), 5);
    EXPECT_TRUE(Sent("menu_game_speed_changed_5"));
    // These count clicks, not changes of speed. Plus is tapped once, at the limit of 5, and Minus
    // twice, once from 5 to 4 and once at 1 without effect, hence the totals 1 and 2 below.
    int plus = 0, minus = 0;
    auto p = view->PlusClicked.Add([&] { ++plus; });
    auto m = view->MinusClicked.Add([&] { ++minus; });
    analytic->events.clear();
    struct Step {
        const char* button;
        int speed;
        std::vector<std::string> events;
    };
    // Each row starts from the speed the row before it left: 5, 4, 2, 2, 1, 1, 3. An empty event
    // list marks a tap that changes nothing, either at a limit or on the speed already chosen, and
    // such a tap must not be reported.
    for (const Step& step : std::vector<Step>{{"Window/Plus", 5, {}},
                                              {"Window/Minus", 4, {"menu_game_speed_changed_4"}},
                                              {"Window/Speed2", 2, {"menu_game_speed_changed_2"}},
                                              {"Window/Speed2", 2, {}},
                                              {"Window/Speed1", 1, {"menu_game_speed_changed_1"}},
                                              {"Window/Minus", 1, {}},
                                              {"Window/Speed3", 3, {"menu_game_speed_changed_3"}}}) {
        SCOPED_TRACE(step.button);
        analytic->events.clear();
        Tap(popup, step.button);
        EXPECT_EQ(player->GameSpeed(), step.speed);
        EXPECT_EQ(analytic->events, step.events);
    }
    EXPECT_EQ(plus, 1);
    EXPECT_EQ(minus, 2);
    // Marks 1..3 shown, 4..5 hidden.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(popup->gameObject().Find(("Window/Speed" + std::to_string(i) + "/Mark").c_str())->activeSelf(), i <= 3);
    // The speed was stored with each tap, so OK has only to close the popup; the frames give it
    // time to go.
    Tap(popup, "Window/Ok");
    Frames(30);
    EXPECT_EQ(hiddenNames.size(), 1u);
}

TEST_F(MenuPopupsTest, AStoredSpeedBelowOneBecomesOne) {
    player->SetGameSpeed(0);
    // Nothing is tapped here: opening the popup is enough to correct the stored 0 and report it.
    manager->ShowGameSpeedPopup();
    EXPECT_EQ(player->GameSpeed(), 1);
    EXPECT_TRUE(Sent("menu_game_speed_changed_1"));
}

// ----- profile -----

TEST(ProfileName, ControlCharactersAreRemovedAndSpacesTrimmed) {
    struct Case {
        std::string typed, kept;
    };
    // "\x7f" is a one-byte control character and "\xc2\x85" a two-byte one in UTF-8, while
    // "\xc3\xab" is a letter and must stay, so the cleaning has to go by characters, not bytes.
    // The literal is split after "\x7f" because the "b" would otherwise be read as part of the
    // escape. A removed character leaves no space behind: "Ann\nBingo" becomes "AnnBingo".
    for (const Case& c : std::vector<Case>{{"  Lucky Ann  ", "Lucky Ann"},
                                           {"Ann\nBingo\t", "AnnBingo"},
                                           {"A\x7f" "b\xc2\x85" "c", "Abc"},
                                           {"Zo\xc3\xab", "Zo\xc3\xab"},
                                           {" \n\t ", ""}})
        EXPECT_EQ(ProfilePopupController::CleanName(c.typed), c.kept) << c.typed;
}

class ProfilePopupTest : public MenuPopupsTest {
protected:
    // Lets one frame pass after showing, so the tests look at the popup once it has had a chance
    // to update.
    ProfilePopupController* Open() {
        ProfilePopupController* popup = manager->ShowProfilePopup();
        Frame();
        return popup;
    }
    // The path must exist in both skins, as the found object is used without a check.
    static engine::UIInput* NameInput(PopupController* popup) {
        return popup->gameObject().Find("Window/Name")->GetComponent<engine::UIInput>();
    }
};

TEST_F(ProfilePopupTest, ItShowsThePlayerAndClosingWithoutEditingSendsNothing) {
    player->PersonalData().SetName("Lucky Ann", true);
    player->PersonalData().SetCountryCode("XX");
    ProfilePopupController* popup = Open();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(Sent("inventory_show"));
    EXPECT_EQ(NameInput(popup)->value(), "Lucky Ann");
    EXPECT_EQ(Text(popup, "Window/Member/DaysWord"), "Days");  // a first-day player
    // Month, day and year, from the fixture's clock at 3 July 2024. The player was made at that
    // same moment, hence 0 days below.
    EXPECT_EQ(Text(popup, "Window/Member/Since"), "07.03.24");
    EXPECT_EQ(Text(popup, "Window/Member/Days"), "0");
    EXPECT_EQ(Text(popup, "Window/Levels/Classic/Level"), "1");
    // Showing the flag also stores it: the "XX" set above has become "00" just by opening the
    // profile.
    EXPECT_EQ(player->PersonalData().CountryCode(), "00");
    // Without a VIP lobby in the catalogue the VIP level is hidden; Facebook is off on this device.
    EXPECT_FALSE(popup->gameObject().Find("Window/Levels/VIP")->activeSelf());
    EXPECT_FALSE(popup->gameObject().Find("Window/Facebook")->activeSelf());
    Tap(popup, "Window/Close");
    // The name was not edited, so closing must not send it to the backend again.
    EXPECT_TRUE(backend->calls.empty());
    EXPECT_EQ(player->PersonalData().CurrentName(), "Lucky Ann");
}

// The Facebook button is offered when Facebook can be used on the device and the player is not
// connected yet.
TEST_F(ProfilePopupTest, TheFacebookButtonFollowsFacebookAndTheConnection) {
    struct Case {
        bool available, connected, shown;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "available " << c.available << " connected " << c.connected);
        // Facebook's state is set before the popup opens, and each case opens a new one, so the
        // button is judged from the state of its own case.
        FacebookManager::SetSdk(c.available ? std::make_shared<IdleFacebookSdk>() : nullptr);
        FacebookManager::SetIsDisabled(!c.available);
        player->SetConnectedToFacebook(c.connected);
        ProfilePopupController* popup = Open();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->gameObject().Find("Window/Facebook")->activeSelf(), c.shown);
        manager->HideAllPopups(false);
        Frames(2);
    }
    // This state is shared by the whole process and the fixture's destructor does not touch it, so
    // the test switches Facebook off again itself.
    FacebookManager::SetIsDisabled(true);
    FacebookManager::SetSdk(nullptr);
}

TEST_F(ProfilePopupTest, ATypedNameIsCleanedStoredAndSent) {
    player->PersonalData().SetName("Guest_1", true);
    ProfilePopupController* popup = Open();
    NameInput(popup)->SetValue("  Bingo\tQueen ");
    // Closing is what applies the name. The outer spaces are trimmed and the tab is taken out with
    // nothing in its place, which leaves "BingoQueen".
    Tap(popup, "Window/Close");
    EXPECT_EQ(player->PersonalData().CurrentName(), "BingoQueen");
    EXPECT_EQ(player->PersonalData().GuestName(), "BingoQueen");
    // Comparing the whole list also proves that the name was sent just once and that no login was
    // started.
    EXPECT_EQ(backend->calls, std::vector<std::string>{"SetDisplayName BingoQueen"});
}

TEST_F(ProfilePopupTest, ConnectingToFacebookKeepsTheTypedName) {
    player->PersonalData().SetName("Guest_1", true);
    ProfilePopupController* popup = Open();
    NameInput(popup)->SetValue("Ann");
    engine::GameObject* facebook = popup->gameObject().Find("Window/Facebook");
    // Facebook is off on this device and the button hidden, so it is switched on by hand to be
    // tapped.
    facebook->SetActive(true);
    Tap(popup, "Window/Facebook");
    EXPECT_EQ(player->PersonalData().CurrentName(), "Ann");
    // The order counts: the typed name is stored and sent before the login begins.
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"SetDisplayName Ann", "FacebookLogin"}));
}

// Typed letter by letter, a name up to nine characters sizes its label to itself; from the tenth the
// label takes the whole width of the name field and shrinks the name into it, and shorter again it
// sizes to itself again. Characters count, not bytes.
TEST_F(ProfilePopupTest, TheNameLabelTakesTheFieldsWidthFromTheTenthCharacter) {
    for (XPMode mode : {XPMode::Classic, XPMode::VIP}) {
        SCOPED_TRACE(mode == XPMode::VIP ? "second skin" : "classic");
        manager->SetCurrentMode(mode);
        player->PersonalData().SetName("A", true);
        ProfilePopupController* popup = Open();
        ASSERT_NE(popup, nullptr);
        engine::UIInput* input = NameInput(popup);
        engine::UILabel* label = input->label.Get();
        ASSERT_NE(label, nullptr);
        std::string typed;
        // Nine letters make "BingoQuee" and the tenth makes "BingoQueen", where the label changes
        // over. These letters take one byte each, so the byte length used below equals the number
        // of characters.
        for (const char* letter : {"B", "i", "n", "g", "o", "Q", "u", "e", "e", "n", "X", "Y"}) {
            typed += letter;
            input->SetValue(typed);
            // The sizing is read a frame after the value is set, to give the label time to follow.
            Frame();
            SCOPED_TRACE(typed);
            if (typed.size() < 10) {
                EXPECT_EQ(label->overflowMethod(), engine::UILabel::Overflow::ResizeFreely);
                EXPECT_LT(label->width(), 560);
            } else {
                EXPECT_EQ(label->overflowMethod(), engine::UILabel::Overflow::ShrinkContent);
                EXPECT_EQ(label->width(), 560);
                // Half a unit is allowed above 560 for fractions in the measured text.
                EXPECT_LE(label->printedSize().x, 560.5f);
            }
        }
        // Counted in bytes this would be a tenth and shrink the label. It also follows the
        // twelve-letter name, so it shows the way back to free sizing.
        input->SetValue("Zo\xc3\xab Annie");  // nine characters in ten bytes
        Frame();
        EXPECT_EQ(label->overflowMethod(), engine::UILabel::Overflow::ResizeFreely);
        manager->HideAllPopups(false);
        Frames(2);
    }
}

TEST_F(ProfilePopupTest, ANameOfOnlySpacesKeepsTheOldOne) {
    player->PersonalData().SetName("Ann", true);
    ProfilePopupController* popup = Open();
    // Cleaning leaves an empty name, which is neither stored nor sent.
    NameInput(popup)->SetValue("   ");
    Tap(popup, "Window/Close");
    EXPECT_EQ(player->PersonalData().CurrentName(), "Ann");
    EXPECT_TRUE(backend->calls.empty());
}

TEST_F(ProfilePopupTest, ThePublicSwitchAndTheChosenCountryApplyAtOnce) {
    player->PersonalData().SetCountryCode("FR");
    ProfilePopupController* popup = Open();
    Tap(popup, "Window/Privacy/JustMe");
    // Read while the profile is still open: the switch does not wait for the popup to close.
    EXPECT_FALSE(player->PersonalData().IsPublic());
    Tap(popup, "Window/FlagButton");
    // The profile opened this popup itself, so the test has no pointer from a show call and asks
    // the manager for it.
    auto* country = manager->FindPopup<SelectCountryPopupController>();
    ASSERT_NE(country, nullptr);
    // The built-in list is long and made over several frames. The wait gives the item for "DE"
    // time to exist, and the search skips slots that are still null.
    Frames(20);
    auto& items = dynamic_cast<SelectCountryPopupViewBase*>(country->PopupView())->Items();
    auto de = std::find_if(items.begin(), items.end(), [](auto& i) { return i && i->Country().Code == "DE"; });
    ASSERT_NE(de, items.end());
    (*de)->Select();
    Tap(country, "Window/Ok");
    Frames(30);
    // The profile is still open when the choice comes back, so both the stored code and the flag
    // it shows have to change.
    EXPECT_EQ(player->PersonalData().CountryCode(), "DE");
    EXPECT_EQ(popup->gameObject().Find("Window/FlagButton/Flag")->GetComponent<engine::UISprite>()->spriteName(), "DE");
}

TEST_F(ProfilePopupTest, TheAvatarListOffersTheDefaultPicturesAndOkKeepsTheCurrentOne) {
    // The template numbers the pictures from 1 and the items count from 0, so picture 3 is the
    // item at index 2.
    std::string current = engine::Format(config->ImagesConfiguration()->defaultImageUrlTemplate, 3);
    player->PersonalData().SetCurrentAvatar(current);
    ProfileSettingsAvatarPopupController* popup = manager->ShowProfileSettingsAvatarPopup();
    ASSERT_NE(popup, nullptr);
    auto* view = dynamic_cast<ProfileSettingsAvatarPopupView*>(popup->PopupView());
    ASSERT_EQ(view->Items().size(), static_cast<std::size_t>(config->ImagesConfiguration()->defaultImagesCount));
    EXPECT_TRUE(view->Items()[2]->toogle->value());
    EXPECT_EQ(popup->Avatar(), current);
    std::string result;
    auto hidden = popup->Hidden.Add([&](PopupController& p, const EventArgs&) {
        result = dynamic_cast<ProfileSettingsAvatarPopupController&>(p).Avatar();
    });
    // No picture was tapped, so what comes back is the preselected one.
    Tap(popup, "Window/Ok");
    EXPECT_EQ(result, current);
}

// ----- support, delete account, rate us -----

TEST_F(MenuPopupsTest, ContactUsOfflineShowsTheConnectionMessageAndStays) {
    SupportPopupController* popup = manager->ShowSupportPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Text(popup, "Window/Header/Title"), "Support");
    // Offline only for the tap. The state is shared by the whole process and is put back before
    // the checks, whatever they find.
    engine::Application::State().internetReachability = engine::NetworkReachability::NotReachable;
    Tap(popup, "Window/Contact");
    engine::Application::State().internetReachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    // The click is reported even though no mail could be opened.
    EXPECT_TRUE(Sent("menu_contact_us_clicked"));
    EXPECT_TRUE(engine::Application::State().openedUrls.empty());
    EXPECT_NE(manager->FindErrorMessage(), nullptr);
    EXPECT_TRUE(popup->IsShowing());
}

TEST_F(MenuPopupsTest, ContactUsOnlineComposesTheSupportMail) {
    SupportPopupController* popup = manager->ShowSupportPopup();
    // The plain pointer may not be used once the popup is gone; this reference can still be asked
    // whether the object lives.
    engine::Ref<PopupController> alive(popup);
    Tap(popup, "Window/Contact");
    ASSERT_EQ(engine::Application::State().openedUrls.size(), 1u);
    const std::string& url = engine::Application::State().openedUrls[0];
    // A search that may only match at position 0 makes this a "starts with" test.
    EXPECT_EQ(url.rfind("mailto:support@gloamfest.example?subject=Support%20Gloamfest%20Bingo&body=", 0), 0u) << url;
    // Percent codes with small hex letters: "%3a" is a colon and "%0a" a line break.
    EXPECT_NE(url.find("Support%20form%20type%3aSupport%0a%0a"), std::string::npos) << url;
    // The player's short statistic for support goes in the body.
    EXPECT_NE(url.find("UserInfo%3a%20%0a"), std::string::npos) << url;
    // Spaces must be written as "%20", because in a mail address a plus is an ordinary character
    // and would show up in the text.
    EXPECT_EQ(url.find('+'), std::string::npos);
    EXPECT_FALSE(alive.IsAlive());
}

TEST_F(MenuPopupsTest, CleanCacheOnlyCloses) {
    SupportPopupController* popup = manager->ShowSupportPopup();
    engine::Ref<PopupController> alive(popup);
    Tap(popup, "Window/Clean");
    EXPECT_FALSE(alive.IsAlive());
    EXPECT_TRUE(engine::Application::State().openedUrls.empty());
}

TEST_F(MenuPopupsTest, DeleteAccountMailsSupportAndCancelOnlyCloses) {
    player->PersonalData().SetName("Ann", true);
    DeleteAccountPopupController* popup = manager->ShowDeleteAccountPopup();
    ASSERT_NE(popup, nullptr);
    Tap(popup, "Window/Delete");
    ASSERT_EQ(engine::Application::State().openedUrls.size(), 1u);
    // Decoded, the text ends with "Thank you," and the player's name on the next line.
    EXPECT_NE(engine::Application::State().openedUrls[0].find("Thank%20you%2c%0aAnn."), std::string::npos);
    DeleteAccountPopupController* again = manager->ShowDeleteAccountPopup();
    engine::Ref<PopupController> alive(again);
    // Gives the first popup time to leave and the second to come in before it is tapped.
    Frames(30);
    Tap(again, "Window/Cancel");
    // The one address is still that of the Delete tap above; Cancel adds none.
    EXPECT_EQ(engine::Application::State().openedUrls.size(), 1u);
    EXPECT_FALSE(alive.IsAlive());
}

// The result is empty until the popup has been hidden, so "not closed yet" differs from both true
// and false.
class RateUsTest : public MenuPopupsTest {
protected:
    RateUsPopupController* popup = nullptr;
    std::optional<bool> completed;
    engine::Subscription hidden;
    void Open() {
        popup = manager->ShowRateUsPopup();
        ASSERT_NE(popup, nullptr);
        hidden = popup->Hidden.Add([this](PopupController&, const EventArgs& args) {
            // A cast to a reference throws when the type is wrong, so a popup closed with any
            // other kind of arguments fails the test.
            completed = dynamic_cast<const RateUsPopupResult&>(args).MissionCompleted;
        });
    }
    // Usable only while the popup exists, so the tests ask before the tap that closes it.
    bool Shown(const char* group) { return popup->gameObject().Find(group)->activeSelf(); }
};

TEST_F(RateUsTest, NoThenConnectWithUsMailsAndCompletes) {
    Open();
    EXPECT_EQ(Text(popup, "Window/Header/Title"), "Do you like Gloamfest Bingo?");
    Tap(popup, "Window/Question/No");
    EXPECT_TRUE(Shown("Window/Connect"));
    EXPECT_FALSE(Shown("Window/Question"));
    Tap(popup, "Window/Connect/Button");
    Frames(30);
    ASSERT_EQ(engine::Application::State().openedUrls.size(), 1u);
    // The same kind of mail as from the support popup, but marked "Rate" as its form type.
    EXPECT_NE(engine::Application::State().openedUrls[0].find("Support%20form%20type%3aRate%0a"), std::string::npos);
    EXPECT_NE(engine::Application::State().openedUrls[0].find("UserInfo%3a%20%0a"), std::string::npos);
    EXPECT_EQ(completed, true);
}

TEST_F(RateUsTest, YesThenRateOpensTheStorePage) {
    Open();
    Tap(popup, "Window/Question/Yes");
    EXPECT_TRUE(Shown("Window/Share"));
    EXPECT_EQ(Text(popup, "Window/Share/Description2"), "Would you rate us on Google Play?");
    EXPECT_EQ(Text(popup, "Window/Share/Rate/Label"), "Rate us on Google");
    Tap(popup, "Window/Share/Rate");
    Frames(30);
    // Tapping Rate closes the popup without a further tap and counts as completed.
    EXPECT_EQ(completed, true);
}

TEST_F(RateUsTest, NoThenCloseIsNotCompleted) {
    Open();
    Tap(popup, "Window/Question/No");
    // The answer No alone does not complete the mission; that took the Connect button in the test
    // above. The result must be false, not empty, so closing still hands one back.
    Tap(popup, "Window/Close");
    Frames(30);
    EXPECT_EQ(completed, false);
}

}  // namespace
