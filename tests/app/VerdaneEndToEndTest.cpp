#include "EndToEndFixture.h"

#include "core/config/Product.h"
#include "lobby/LobbySlotsTutorials.h"
#include "lobby/RoomPopups.h"
#include "lobby/VerdaneLobby.h"
#include "lobby/VerdaneLobbyScroll.h"
#include "lobby/VerdanePortal.h"
#include "round_ui/GameUI.h"

namespace {

// The second product's first session: its tutorial ends with the slots step in its lobby, then the
// player pages the room list and plays a room of a later page on the second skin's round screen.
class VerdaneEndToEndTest : public EndToEndTest {
protected:
    VerdaneEndToEndTest() { shotPrefix = "verdane-"; }

    StartOptions Options() const override { return {.product = Product::VERDANE_ID}; }
    std::vector<std::string> TutorialStepsExpected() const override {
        return {"TutorialPortal", "TutorialLetsPlay", "TutorialCombinations", "TutorialNumber1",
                "TutorialNumber2", "TutorialNumber3", "TutorialPowerUp", "TutorialBingo",
                "TutorialWin", "TutorialMenu", "TutorialSettings", "TutorialSlots"};
    }
    // The second skin's loader opens a room without the room-info popup.
    bool RoomInfoExpected() const override { return false; }

    bool ActOnPopup(PopupController& top) override {
        // The slots step shows the strip and waits for its own close button.
        if (auto* slots = dynamic_cast<TutorialSlotsPopup*>(&top)) {
            slotsStepSeen = true;
            tutorialSteps.insert(top.Path);
            engine::UIButton* close = slots->PopupView() ? slots->PopupView()->CloseButton() : nullptr;
            if (frame % 5 == 0 && close && tutorialLooks.count(top.Path)) TapOn(&close->gameObject());
            return true;
        }
        // The room's bundles are on their way: the popup goes by itself.
        if (dynamic_cast<RoomLoadingPopupController*>(&top)) return true;
        if (dynamic_cast<RoundRewardsPopupController*>(&top) && pagedRoomChosen && !pagedRewardsSeen) {
            pagedRewardsSeen = true;
            Shot("round-rewards");
        }
        return false;
    }

    bool ActInLobby(LobbyController& lobby, PopupController* top) override {
        auto* verdane = dynamic_cast<VerdaneLobbyController*>(&lobby);
        verdaneLobbySeen = verdaneLobbySeen || verdane;
        if (!verdane || top || TutorialRunning() || (tutorialAccepted && !tutorialFinished)) return true;
        if (verdane->lobbyBingoSlotsTutorial && verdane->lobbyBingoSlotsTutorial->IsShowing()) return true;
        if (pagedRoomChosen) return !roundPlayed;  // done once its round is over and the lobby is back
        auto* rooms = dynamic_cast<VerdaneLobbyScrollController*>(lobby.lobbyScroll.Get());
        if (!rooms || !rooms->rightScrollButton) return true;
        // Looks at the lobby, then pages and plays an open room of a later page.
        if (!lobbyLooked) {
            if (frame % 10 != 0) return true;
            Shot("lobby-after-tutorial");
            lobbyLooked = true;
            return true;
        }
        // The list opens on the player's newest open room: back to the first page, then one page on.
        const std::int32_t centred = rooms->IndexOfPortal(rooms->CalculateCenteringObject());
        if (frame - pagedAt < 20 || frame % 10 != 0) return true;
        if (!onFirstPage) {
            if (centred > 1 && backTaps < 10) {
                TapOn(&rooms->leftScrollButton->gameObject());
                ++backTaps;
                pagedAt = frame;
                return true;
            }
            onFirstPage = true;
            firstPageCentre = centred;
            for (auto& p : rooms->Portals())
                if (auto* portal = dynamic_cast<VerdanePortal*>(p.Get()); portal && portal->PlayButton() &&
                                                                          Reaches(portal->PlayButton()->gameObject()))
                    firstPage.insert(portal);
            Shot("room-list-first-page");
        }
        if (!paged) {
            TapOn(&rooms->rightScrollButton->gameObject());
            paged = true;
            pagedAt = frame;
            return true;
        }
        if (laterPageCentre < 0) {
            laterPageCentre = centred;
            Shot("room-list");
        }
        // An open room the first page did not show (three or four portals a page, by the screen's shape).
        const auto& all = rooms->Portals();
        for (std::size_t i = 0; i < all.size(); ++i) {
            auto* portal = dynamic_cast<VerdanePortal*>(all[i].Get());
            if (!portal || firstPage.count(portal) || !portal->IsOpened() || !portal->PlayButton() ||
                !Reaches(portal->PlayButton()->gameObject()))
                continue;
            if (frame % 10 != 0) return true;
            pagedRoom = portal->PortalGame ? portal->PortalGame->Name : std::string();
            pagedRoomIndex = static_cast<std::int32_t>(i);
            pagedRoomChosen = true;
            // The next round is this room's: its setup is played, its screen looked at again.
            roundPlayed = false;
            roundShot = false;
            roundShotName = "round-later-page";
            TapOn(&portal->PlayButton()->gameObject());
            return true;
        }
        return true;
    }

    void PlayVerdaneFirstSession() {
        PlayFirstSession();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(verdaneLobbySeen);
        EXPECT_EQ(completePath, "Popups/Verdane/TutorialComplete") << "the closing popup in the second skin";
        EXPECT_TRUE(slotsStepSeen);
        EXPECT_TRUE(paged);
        EXPECT_EQ(firstPageCentre, 1) << "the left arrow led back to the first page";
        EXPECT_GT(laterPageCentre, firstPageCentre) << "the right arrow turned the page";
        EXPECT_TRUE(pagedRoomChosen);
        EXPECT_GE(pagedRoomIndex, 3) << "a room of a later page than the first";
        EXPECT_FALSE(firstPage.empty());
        EXPECT_TRUE(pagedRewardsSeen);
        // Painted runs go at the pace the room's bundles arrive at: their setup has the portal by then.
        EXPECT_TRUE(setupLogoSeen || !window) << "the round setup showed the room's portal";
        // Every claim of that round was a bingo: the player daubed only what was called.
        EXPECT_EQ(Player::Instance()->Statistic().BadCall(), 0);
        EXPECT_EQ(ScenesManager::Instance()->LastGame() ? ScenesManager::Instance()->LastGame()->Name : "", pagedRoom);
        EXPECT_EQ(Product::Current().bundleIdentifier, Product::VERDANE_ID);
    }

    bool lobbyLooked = false, onFirstPage = false, verdaneLobbySeen = false, slotsStepSeen = false, paged = false, pagedRoomChosen = false;
    bool pagedRewardsSeen = false;
    int pagedAt = 0, backTaps = 0;
    std::int32_t firstPageCentre = -1, laterPageCentre = -1, pagedRoomIndex = -1;
    std::string pagedRoom;
    std::set<VerdanePortal*> firstPage;
};

TEST_F(VerdaneEndToEndTest, ANewPlayerGoesThroughTheSecondProductsTutorialAndARoomOfALaterPageAndARestartKeepsIt) {
    PlayVerdaneFirstSession();
    if (HasFatalFailure()) return;
    PlayOnAfterTheTutorial();
    if (HasFatalFailure()) return;
    Restart();
    EXPECT_NE(dynamic_cast<VerdaneLobbyController*>(LobbyController::Instance()), nullptr);
}

TEST_F(VerdaneEndToEndTest, TheSameInTheWindowUnderAVirtualDisplayWithScreenshots) {
    std::string xvfb = VirtualDisplay::Find();
    if (xvfb.empty()) GTEST_SKIP() << "no Xvfb on this machine";
    VirtualDisplay display;
    ASSERT_TRUE(display.Start(xvfb)) << "Xvfb is installed but did not start";
    [[maybe_unused]] WindowLibrariesMayLeak libraries;
    OpenWindowOn(display);
    if (HasFatalFailure()) return;
    PlayVerdaneFirstSession();
    if (!HasFatalFailure()) PlayOnAfterTheTutorial(false);
    for (const char* shot : {"lobby", "lobby-after-tutorial", "room-list-first-page", "room-list", "round", "round-later-page", "round-rewards"})
        EXPECT_TRUE(shots.count(shot)) << shot;
    window.reset();
}

TEST_F(VerdaneEndToEndTest, TheSameAtATallPhoneShapeWithScreenshots) {
    shotPrefix = "verdane-tall-";
    OpenOffscreen(2400, 1080);
    if (HasFatalFailure()) return;
    PlayVerdaneFirstSession();
    if (!HasFatalFailure()) PlayOnAfterTheTutorial(false);
    window.reset();
}

}  // namespace
