#pragma once

#include <string>

#include "core/Persistence.h"
#include "core/ScenesManager.h"
#include "game/GameControllerGeneric.h"
#include "round_ui/RoundPopups.h"
#include "ui/PopupController.h"
#include "ui/PopupsManager.h"

// The round controller of every exotic game: the rules panel in place of the line panel, the
// how-to-play popup the first time a game is opened, the watch-ad popup before later rounds for
// players outside the VIP club, the exotic offer locations, no post-round offer in the Light mode, and
// a finished round recorded in the play statistic without a round statistic. The subclasses bring the
// cards, the bots and the winning rule.
template <class TCardView, class TCardCell>
class CustomLogicGameController : public GameControllerGeneric<TCardView, TCardCell> {
    using Base = GameControllerGeneric<TCardView, TCardCell>;

public:
    // The watch-ad popup's answers.
    enum class WatchAdResult : int { AdWatched = 0, VIP = 1, Cancel = 2 };
    // What opening the setup does next.
    enum class StartRoundStep { HowToPlay, WatchAd, Setup };

    // The game's rules panel, for the line panel and the how-to-play popup.
    engine::TemplatePtr rulesTemplate;
    // The special-bonus view of the progress games.
    engine::TemplatePtr specialBonus;
    // The setup popup was opened once in this scene without the watch-ad check.
    bool notFirstTime = false;

    void StartGame(std::shared_ptr<::Game> currentGame) override {
        Base::StartGame(std::move(currentGame));
        CreateCombinationsView();
    }

    void CreateCombinationsView() override {
        if (GameUI* ui = this->gameUI.Get())
            if (CombinationView* view = ui->combinationView.Get())
                view->InitializeToCustomLogic(rulesTemplate, this->Game ? this->Game->Name : std::string());
        this->SelectedMode = ::PatternsMode::Exotic;
    }

    void ShowStartRoundPopup() override {
        switch (ChooseStartRoundStep()) {
            case StartRoundStep::HowToPlay:
                SaveHowToPlayPopupWasShown();
                ShowHowToPlayPopup();
                return;
            case StartRoundStep::WatchAd:
                ShowWatchAdPopup();
                return;
            case StartRoundStep::Setup:
                this->ShowLetsPlayPopup();
                return;
        }
    }

    // The decision of ShowStartRoundPopup; sets notFirstTime when the setup opens without the check.
    StartRoundStep ChooseStartRoundStep() {
        if (NeedToShowHowToPlayPopup()) return StartRoundStep::HowToPlay;
        Player* p = this->player.Get();
        if (!p || !p->InVIPClub()) {
            if (!notFirstTime) {
                notFirstTime = true;
                return StartRoundStep::Setup;
            }
            if (CanShowExoticBingoOffer()) return StartRoundStep::WatchAd;
        }
        return StartRoundStep::Setup;
    }

    ScenarioLocation GetOfferLocation(bool wasLevelUp) override {
        const ScenarioLocation location = Base::GetOfferLocation(wasLevelUp);
        if (location == ScenarioLocation::LevelUp) return ScenarioLocation::LevelUpExotic;
        if (location == ScenarioLocation::GameRoundOver) return ScenarioLocation::GameRoundOverExotic;
        return location;
    }

    bool EnterToFinishRoundOfferLocation(ScenarioLocation offerLocation, ApplicationMode applicationMode) override {
        if (applicationMode == ApplicationMode::Light) return false;
        return Base::EnterToFinishRoundOfferLocation(offerLocation, applicationMode);
    }

    void FinishRound(bool showRoundOver) override {
        const bool wasInPlay = this->InPlay;
        Base::FinishRound(showRoundOver);
        if (!wasInPlay || this->InPlay) return;
        if (Player* p = this->player.Get())
            p->Statistic().AddRoundStatistic(nullptr, this->Game ? this->Game->Name : std::string());
    }

    void UnsubscribeFromPopups() override {
        Base::UnsubscribeFromPopups();
        watchAdHidden.Reset();
        if (PopupController* popup = watchAdPopup.Get()) {
            watchAdPopup = nullptr;
            if (!popup->IsDestroyed()) popup->Hide(false);
        }
        watchAdPopup = nullptr;
        howToPlayHidden.Reset();
    }

    float GetBotErrorProbability() const {
        auto* exotic = dynamic_cast<const ExoticGame*>(this->Game.get());
        return exotic ? exotic->BotsErrorRate : 0.0f;
    }

    bool CanShowExoticBingoOffer() {
        OffersManager* offers = this->offersManager.Get();
        if (!offers) {
            offers = OffersManager::Instance();
            this->offersManager = offers;
        }
        return offers && offers->CanShowOffer(ScenarioLocation::WatchAdToPlayExoticBingo);
    }

    std::string HowToPlayKey() const { return (this->Game ? this->Game->Name : std::string()) + "HowToPlay"; }
    bool NeedToShowHowToPlayPopup() const { return !PersistenceManager::GetBool(HowToPlayKey(), false); }
    void SaveHowToPlayPopupWasShown() const { PersistenceManager::SetBool(HowToPlayKey(), true); }

    void ShowHowToPlayPopup() {
        PopupController* popup = OpenHowToPlayPopup();
        if (!popup) {
            // Without the popup the round setup follows at once, as after the popup hides.
            this->ShowLetsPlayPopup();
            return;
        }
        howToPlayHidden = popup->Hidden.Add([this](PopupController&, const EventArgs&) {
            howToPlayHidden.Reset();
            this->ShowLetsPlayPopup();
        });
    }

    void ShowWatchAdPopup() {
        PopupController* popup = OpenWatchAdPopup();
        watchAdPopup = popup;
        if (!popup) {
            Logger::LogError("The watch-ad popup could not be opened", LoggerGroups::UNGROUPED);
            this->ShowLetsPlayPopup();
            return;
        }
        watchAdHidden = popup->Hidden.Add([this](PopupController& hidden, const EventArgs&) {
            WatchAdPopup_Hidden(WatchAdResultOf(hidden));
        });
    }

    // The watch-ad popup hid with that answer.
    void WatchAdPopup_Hidden(WatchAdResult result) {
        watchAdHidden.Reset();
        watchAdPopup = nullptr;
        switch (result) {
            case WatchAdResult::AdWatched:
            case WatchAdResult::VIP:
                this->ShowLetsPlayPopup();
                return;
            case WatchAdResult::Cancel:
                if (ScenesManager* scenes = ScenesManager::Instance()) scenes->LoadLastLobby(false);
                return;
        }
    }

    PopupController* WatchAdPopup() const { return watchAdPopup.Get(); }

    void Reflect(engine::Fields& f) {
        Base::Reflect(f);
        f.Asset("rulesTemplate", rulesTemplate);
        f.Asset("specialBonus", specialBonus);
    }

protected:
    // The exotic how-to-play popup with the rules template; none when it cannot be made.
    virtual PopupController* OpenHowToPlayPopup() {
        PopupsManager* manager = this->Popups();
        return manager ? manager->ShowHowToPlayExoticBingoPopup(rulesTemplate) : nullptr;
    }
    // The watch-video-ad-to-continue popup; none when it cannot be made.
    virtual PopupController* OpenWatchAdPopup() {
        PopupsManager* manager = this->Popups();
        return manager ? manager->ShowWatchVideoAdToContinuePopup() : nullptr;
    }
    // The answer a hidden watch-ad popup gave; closing anything else leaves, as its cancel does.
    virtual WatchAdResult WatchAdResultOf(PopupController& popup) {
        auto* watchAd = dynamic_cast<WatchVideoAdToContinuePopupController*>(&popup);
        return watchAd ? static_cast<WatchAdResult>(watchAd->DialogResult()) : WatchAdResult::Cancel;
    }

private:
    engine::Ref<PopupController> watchAdPopup;
    engine::Subscription watchAdHidden;
    engine::Subscription howToPlayHidden;
};
