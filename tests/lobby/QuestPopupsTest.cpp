/*
 * Opens the quest popups through the popups manager in both modes and checks path, view class,
 * close button and error log, then feeds reward dictionaries to the two reward popups and reads
 * back their labels and rows. Both tests share the fixture's popups manager and close each popup
 * with CloseAll before opening the next. Popup and view classes travel as typed null pointers into
 * small generic lambdas, so one table row can pair a key with its classes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/ui/UILabel.h"
#include "game/RoundFixture.h"
#include "lobby/LobbyController.h"
#include "lobby/QuestPopups.h"
#include "ui/RewardView.h"

namespace round_test {
namespace {

// The quest popups by their keys from the shipped templates, on a started player's popups manager.
class QuestPopupsTest : public RoundTest {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        RegisterLobbyComponents();
    }
    // The frame after hiding puts one step between a close and the next opening in the loops.
    void CloseAll() {
        popups->HideAllPopups(false);
        Step(kFrame);
    }
};

TEST_F(QuestPopupsTest, EveryKeyMakesItsControllerAndViewOnBothTracks) {
    struct Case {
        // Also the tail of the expected path, which the loop builds by adding it to
        // "Popups/Quest/".
        const char* key;
        // Deferred, because the mode is set after the table is built and each row opens once per
        // mode.
        std::function<PopupController*()> open;
        std::function<bool(PopupView*)> viewIsItsOwn;
    };
    // Only the type of kind matters: its null value is never read, and stripping the pointer gives
    // the template argument. The inner lambda copies this and key, so it stays usable once stored
    // in the table.
    auto open = [this](auto* kind, const char* key) {
        using T = std::remove_pointer_t<decltype(kind)>;
        return [this, key]() -> PopupController* { return popups->ShowPopupWithoutInitialization<T>(key, PopupMode::Unique); };
    };
    // A null view or one of another class gives false; a class derived from V passes too.
    auto is = [](auto* kind) {
        using V = std::remove_pointer_t<decltype(kind)>;
        return [](PopupView* view) { return dynamic_cast<V*>(view) != nullptr; };
    };
    const std::vector<Case> cases = {
        {QuestPopup::AMAZING, open((QuestAmazingPopupController*)nullptr, QuestPopup::AMAZING),
         is((QuestAmazingPopupView*)nullptr)},
        {QuestPopup::AMAZING_COMPLETED,
         open((QuestAmazingCompletedController*)nullptr, QuestPopup::AMAZING_COMPLETED),
         is((QuestAmazingCompletedView*)nullptr)},
        {QuestPopup::COMPLETED, open((QuestCompletedPopupController*)nullptr, QuestPopup::COMPLETED),
         is((QuestCompletedPopupView*)nullptr)},
        {QuestPopup::LOADING, open((QuestLoadingController*)nullptr, QuestPopup::LOADING),
         is((QuestLoadingView*)nullptr)},
        {QuestPopup::MISSION, open((QuestMissionPopupController*)nullptr, QuestPopup::MISSION),
         is((QuestMissionPopupView*)nullptr)},
        {QuestPopup::OVER, open((QuestOverController*)nullptr, QuestPopup::OVER), is((QuestOverView*)nullptr)},
        {QuestPopup::PROMO, open((QuestPromoController*)nullptr, QuestPopup::PROMO), is((QuestPromoView*)nullptr)},
        {QuestPopup::REWARD, open((QuestRewardPopupController*)nullptr, QuestPopup::REWARD),
         is((QuestRewardPopupView*)nullptr)},
        {QuestPopup::YOUR_REWARD, open((QuestYourRewardPopupController*)nullptr, QuestPopup::YOUR_REWARD),
         is((QuestYourRewardPopupView*)nullptr)},
        {QuestPopup::ROOM_COMPLETED,
         open((QuestRoomCompletedPopupController*)nullptr, QuestPopup::ROOM_COMPLETED),
         is((QuestRoomCompletedPopupView*)nullptr)},
        {QuestPopup::ROOM_UNLOCKED, open((QuestRoomUnlockedPopupController*)nullptr, QuestPopup::ROOM_UNLOCKED),
         is((QuestRoomUnlockedPopupView*)nullptr)},
    };
    // Declared outside both loops, so the one comparison at the end covers the openings of both
    // modes.
    engine::LogCapture log;
    // The second skin has no quest templates of its own: its track takes the first skin's.
    for (XPMode mode : {XPMode::Classic, XPMode::VIP}) {
        popups->SetCurrentMode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            PopupController* popup = c.open();
            // Stops here on null, since the checks below dereference popup.
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(popup->Path, std::string("Popups/Quest/") + c.key);
            EXPECT_TRUE(c.viewIsItsOwn(popup->PopupView()));
            // Every popup closes by a button of its own.
            EXPECT_NE(popup->PopupView()->CloseButton(), nullptr);
            CloseAll();
        }
    }
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
}

TEST_F(QuestPopupsTest, TheRewardPopupsShowTheRewardDictionaryOnceAndNothingOfAnEmptyOne) {
    for (const char* key : {QuestPopup::REWARD, QuestPopup::YOUR_REWARD}) {
        SCOPED_TRACE(key);
        // Refilled by each setUp call, and null when the popup did not open or has another view
        // class, hence the assertion after each call.
        QuestRewardPopupView* view = nullptr;
        // The dictionary is held by reference: a temporary passed in lives until the whole setUp
        // call ends, past its frame.
        auto setUp = [&](const QuestReward& reward) {
            // Comparing through std::string tests the characters, not the pointers. The cast on
            // the first branch gives the conditional one type, as the two controller classes
            // differ.
            PopupController* popup = std::string(key) == QuestPopup::REWARD
                                         ? static_cast<PopupController*>(popups->OpenPopup<QuestRewardPopupController>(
                                               key, PopupMode::Unique,
                                               [&](QuestRewardPopupController& p) { p.Setup(reward); }))
                                         : popups->OpenPopup<QuestYourRewardPopupController>(
                                               key, PopupMode::Unique,
                                               [&](QuestYourRewardPopupController& p) { p.Setup(reward); });
            // Both popups are read through QuestRewardPopupView, so the view of YOUR_REWARD must
            // be one as well.
            view = popup ? dynamic_cast<QuestRewardPopupView*>(popup->PopupView()) : nullptr;
            Step(kFrame);
        };
        // Coins 1500 reads "1,500" with a thousands separator, and the single powerup entry with
        // Count 4 reads "4". No bingos are given, so that row stays hidden.
        setUp(QuestReward{{"Coins", 1500}, {"Powerups", QuestReward::array({{{"Type", 1}, {"Count", 4}}})}});
        ASSERT_NE(view, nullptr);
        RewardView* reward = view->rewardView.Get();
        ASSERT_NE(reward, nullptr);
        EXPECT_EQ(reward->coinsLabel->text(), "1,500");
        EXPECT_EQ(reward->powerupsLabel->text(), "4");
        EXPECT_TRUE(reward->coins->activeSelf());
        EXPECT_FALSE(reward->bingos->activeSelf());
        CloseAll();

        // An object without entries, on a popup opened anew: the coins row that was active a
        // moment ago must now be off.
        setUp(QuestReward::object());
        ASSERT_NE(view, nullptr);
        for (const auto& row : {view->rewardView->coins, view->rewardView->bingos, view->rewardView->keys})
            EXPECT_FALSE(row->activeSelf());
        CloseAll();
    }
}

}  // namespace
}  // namespace round_test
