/*
 * Runs the second skin's lobby start-up as a chain of checks. CheckPopups first stores the
 * previously run version, then hands RunChain the steps in order. The two slots steps defined here
 * call next at once when they have nothing to show, and otherwise open their tutorial and leave
 * next uncalled. The version comparison is a static function that uses nothing but its two
 * arguments.
 */
#include "lobby/VerdaneLobby.h"

#include <exception>

#include "content/DownloadManager.h"
#include "core/GameLoader.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "core/ScenesManager.h"
#include "core/UpdateUtilities.h"
#include "core/config/Configuration.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "lobby/LobbySlotsTutorials.h"
#include "lobby/VerdaneLobbyButtons.h"
#include "lobby/VerdanePortal.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "ui/EscapeButtonHandler.h"
#include "ui/PopupsManager.h"

// ----- the second skin's lobby -----

bool VerdaneLobbyController::NeedsSlotsUpgradeNotice(const std::string& previous, const std::string& current) {
    // Equal texts are settled before any parsing, so an unreadable version that has not changed
    // logs no error.
    if (previous == current) return false;
    try {
        AppVersion version = AppVersion::Parse(previous);
        if (version > AppVersion::Parse(SLOTS_TUTORIAL_LAST_VERSION)) return false;
        try {
            // The texts differ here, but they may still parse to the same version, which gives no
            // notice.
            return version != AppVersion::Parse(current);
        } catch (const std::exception&) {
            // If only the running version is unreadable, the old one is already known to be within
            // the limit and to differ as text, so the notice is due.
            return true;
        }
    } catch (const std::exception& e) {
        Logger::LogError("The previous version " + previous + " is not a version number, so no slots notice: " +
                             e.what(),
                         LoggerGroups::UNGROUPED);
        return false;
    }
}

VerdaneLobbyController::~VerdaneLobbyController() = default;

void VerdaneLobbyController::OnDestroy() {
    // The handler captures this, so it is detached before the base class shuts down.
    bingoSlotsFinished.Reset();
    BingoLobbyController::OnDestroy();
}

void VerdaneLobbyController::PrepareVersionInfo() {
    const std::string& current = Configuration::Instance().applicationVersion;
    previousVersion = PersistenceManager::GetString(UpdateUtilities::PREVIOUS_VERSION_KEY, current);
}

void VerdaneLobbyController::CheckPopups() {
    // Read before the update-bonus step stores the running version.
    PrepareVersionInfo();
    RunChain({
        [this](Next next) { CheckReferrerParams(std::move(next)); },
        [this](Next next) { CheckRequiredApplicationUpdate(std::move(next)); },
        [this](Next next) { CheckAppWasUpdated(std::move(next)); },
        [this](Next next) { CheckSlotsTutorialUpdated(std::move(next)); },
        [this](Next next) { CheckTutorial(std::move(next)); },
        [this](Next next) { CheckExoticTutorial(std::move(next)); },
        [this](Next next) { CheckWelcomeBonusDaubHints(std::move(next)); },
        [this](Next next) { CheckRatePopups(std::move(next)); },
        [this](Next next) { CheckDailyTasksPromo(std::move(next)); },
        [this](Next next) { CheckBingoSlotsTutorial(std::move(next)); },
    });
}

void VerdaneLobbyController::CheckSlotsTutorialUpdated(Next next) {
    LobbySlotsUpgradeTutorial* notice = lobbySlotsUpgradeTutorial.Get();
    if (!notice || !NeedsSlotsUpgradeNotice(previousVersion, Configuration::Instance().applicationVersion)) {
        next();
        return;
    }
    // Nothing on this path calls or keeps next, so the notice does not lead on to the checks
    // listed after it.
    notice->ShowTutorial();
}

void VerdaneLobbyController::CheckBingoSlotsTutorial(Next next) {
    Player* p = player.Get();
    LobbyBingoSlotsTutorial* tutorial = lobbyBingoSlotsTutorial.Get();
    if (!p || !tutorial || p->Statistic().BingoSlotsTutorialCompleted()) {
        next();
        return;
    }
    engine::Ref<Player> who = player;
    // Subscribed before Show, so that a finish raised during Show is still heard. Completion is
    // recorded at the finish and not at the opening, so a tutorial left halfway is offered again.
    bingoSlotsFinished = tutorial->Finished.Add([this, who] {
        bingoSlotsFinished.Reset();
        if (Player* finished = who.Get()) finished->Statistic().SetBingoSlotsTutorialCompleted(true);
    });
    tutorial->Show();
}

void VerdaneLobbyController::Reflect(engine::Fields& f) {
    BingoLobbyController::Reflect(f);
    f.Ref("slotsScroll", slotsScroll);
    f.Ref("lobbyBingoSlotsTutorial", lobbyBingoSlotsTutorial);
    f.Ref("lobbySlotsUpgradeTutorial", lobbySlotsUpgradeTutorial);
}

void RegisterVerdaneLobbyComponents() {
    using R = engine::ComponentRegistry;
    // The parts this lobby is built from are registered here too, so one call covers them.
    RegisterVerdaneLobbyScrollComponents();
    R::Register<VerdaneLobbyController>("VerdaneLobbyController");
    RegisterLobbySlotsTutorialComponents();
    RegisterVerdaneLobbyButtonComponents();
    RegisterVerdanePortalComponents();
}
