#pragma once

#include <memory>
#include <string>

#include "lobby/LobbyController.h"
#include "lobby/VerdaneLobbyScroll.h"

namespace engine {
class Fields;
}
class LobbyBingoSlotsTutorial;
class LobbySlotsUpgradeTutorial;

// The second skin's lobby: the classic lobby with a strip of slot rooms and two tutorials of its own,
// the slots-upgrade notice after an update from an old version and the bingo-slots introduction.
class VerdaneLobbyController : public BingoLobbyController {
public:
    // The last version that had no slot rooms: players updating from it or older get the notice.
    static constexpr const char* SLOTS_TUTORIAL_LAST_VERSION = "12.11.0.0";

    engine::Ref<VerdaneLobbySlotScrollController> slotsScroll;
    engine::Ref<LobbyBingoSlotsTutorial> lobbyBingoSlotsTutorial;
    engine::Ref<LobbySlotsUpgradeTutorial> lobbySlotsUpgradeTutorial;

    ~VerdaneLobbyController() override;
    VerdaneLobbySlotScrollController* SlotsScroll() const { return slotsScroll.Get(); }
    // The version this installation ran before this launch, read when the start-up chain begins.
    const std::string& PreviousVersion() const { return previousVersion; }

    // Whether a player who ran previous before this launch gets the slots-upgrade notice: previous is
    // 12.11.0.0 or lower, and not the running version itself (a first installation, or a launch
    // after the notice, reads the running version). A text that is not a version gives no notice.
    static bool NeedsSlotsUpgradeNotice(const std::string& previous, const std::string& current);
    void Reflect(engine::Fields& f);

protected:
    void OnDestroy() override;
    void CheckPopups() override;

    void PrepareVersionInfo();
    void CheckSlotsTutorialUpdated(Next next);
    void CheckBingoSlotsTutorial(Next next);

private:
    std::string previousVersion;
    engine::Subscription bingoSlotsFinished;
};

void RegisterVerdaneLobbyComponents();
