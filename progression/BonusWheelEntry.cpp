/*
 * Takes the player from the lobby to the bonus wheel: a spin button or a countdown, a check of the
 * time, then the scene load. SetupSpinControl chooses between button and countdown, and Update
 * runs the countdown until a spin is available. BonusWheelLoader::Load opens the wheel at once
 * when it can; otherwise it requests the time and waits for TimeUpdated, TimeError or TimeOut.
 * These endings meet in Finish, which drops the subscriptions and the loader's hold on itself.
 * Separately, BonusWheelDaysChecker turns each time update into a check of the player's
 * inactivity.
 */
#include "progression/BonusWheelEntry.h"

#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "core/LoadingScreen.h"
#include "core/ScenesManager.h"
#include "core/config/DailyPrizeConfig.h"
#include "core/config/GameFlow.h"
#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

// ---- spin button group ----

void SpinGroupBaseController::Reflect(engine::Fields& f) {
    f.Ref("spinTimerLabel", spinTimerLabel);
    f.Ref("spinButtonGroupObject", spinButtonGroupObject);
    f.Ref("nextSpinTimerGroupObject", nextSpinTimerGroupObject);
}

// Reflect is not virtual, so the base version has to be called by name; without that call the
// three shared references would not reach f.
void SpinGroupController::Reflect(engine::Fields& f) {
    SpinGroupBaseController::Reflect(f);
    f.Refs("spinSectorUIControllers", spinSectorUIControllers);
    f.Value("unlockedSectorColor", unlockedSectorColor);
    f.Value("lockedSectorColor", lockedSectorColor);
}

void SpinGroupVerdaneController::Reflect(engine::Fields& f) {
    SpinGroupBaseController::Reflect(f);
    f.Ref("spinSprite", spinSprite);
}

void BingoLobbySpinSectorUIController::Reflect(engine::Fields& f) {
    f.Ref("fgSprite", fgSprite);
    f.Ref("pointerSprite", pointerSprite);
}

// The prizes pointer is not owned and Update reads it every frame, so the object must outlive this
// component or be replaced by another call. Without prizes or config nothing counts as waiting and
// the button shows. With 0 spins and two hours left the countdown shows; with 1 spin and two hours
// left the button does.
void SpinGroupBaseController::SetupSpinControl(DailyPrizes* prizes, std::shared_ptr<const DailyPrizeConfig> prizeConfig) {
    dailyPrizes = prizes;
    config = std::move(prizeConfig);
    // Spins granted and not yet used (the wheel left without spinning) keep the button up: the
    // countdown is to the next grant, and the player still has a spin to take.
    const bool waiting = dailyPrizes && config && dailyPrizes->Spins <= 0 &&
                         dailyPrizes->GetRemainingTime(*config).Ticks() > 0;
    // A virtual call, so a skin that overrides EnableSpinButton also switches its own objects
    // here.
    EnableSpinButton(!waiting);
    needTimer = waiting;
}

void SpinGroupBaseController::Update() {
    if (!needTimer || !dailyPrizes || !config) return;
    // Spins can be granted while the countdown is on screen; this ends it early instead of waiting
    // for the remaining time to run out.
    if (dailyPrizes->Spins > 0) {
        needTimer = false;
        EnableSpinButton(true);
        return;
    }
    const engine::TimeSpan remaining = dailyPrizes->GetRemainingTime(*config);
    if (remaining.Ticks() > 0) {
        std::string text = remaining.ToString("hh\\:mm\\:ss");
        // The text has a resolution of one second while Update runs every frame, so the label is
        // touched only when the visible text differs.
        if (text != prevTimeFormatted) {
            prevTimeFormatted = text;
            if (auto* label = spinTimerLabel.Get()) label->SetText(std::move(text));
        }
    } else {
        // Clearing needTimer makes the later frames return at the first check, so the button is
        // enabled once and not on every frame.
        needTimer = false;
        EnableSpinButton(true);
    }
}

// The two groups are opposites: showing one hides the other. A group that is not set is skipped.
void SpinGroupBaseController::EnableSpinButton(bool isEnabled) {
    if (auto* group = spinButtonGroupObject.Get()) group->SetActive(isEnabled);
    if (auto* group = nextSpinTimerGroupObject.Get()) group->SetActive(!isEnabled);
}

void BingoLobbySpinSectorUIController::Setup(engine::Color fgColor, bool current) {
    if (auto* sprite = fgSprite.Get()) sprite->SetColor(fgColor);
    if (auto* pointer = pointerSprite.Get()) pointer->SetActive(current);
}

// The base call comes first because it stores dailyPrizes, which the day is read from. On day 3
// the sectors 0, 1 and 2 get the unlocked colour and sector 2 the pointer. A day beyond the last
// sector unlocks them all and leaves no pointer; without prizes the day counts as 1.
void SpinGroupController::SetupSpinControl(DailyPrizes* prizes, std::shared_ptr<const DailyPrizeConfig> prizeConfig) {
    SpinGroupBaseController::SetupSpinControl(prizes, std::move(prizeConfig));
    const std::int32_t day = dailyPrizes ? dailyPrizes->GetDayInRow() : 1;
    for (std::size_t i = 0; i < spinSectorUIControllers.size(); ++i) {
        auto* sector = spinSectorUIControllers[i].Get();
        if (!sector) continue;
        const auto index = static_cast<std::int64_t>(i);
        sector->Setup(index < day ? unlockedSectorColor : lockedSectorColor, index == day - 1);
    }
}

void SpinGroupVerdaneController::EnableSpinButton(bool isEnabled) {
    SpinGroupBaseController::EnableSpinButton(isEnabled);
    if (auto* sprite = spinSprite.Get()) sprite->SetActive(isEnabled);
}

// ---- loader ----

BonusWheelLoader::BonusWheelLoader(ScenesManager* scenesManager, PlayFabManager* playFabManager,
                                   PopupsManager* popupsManager, LoadingScreen* loadingScreen, Player* player,
                                   std::shared_ptr<const DailyPrizeConfig> config, PlayfabMode usePlayfabForTimeChecking)
    : scenesManager(scenesManager),
      playFabManager(playFabManager),
      popupsManager(popupsManager),
      loadingScreen(loadingScreen),
      player(player),
      config(std::move(config)),
      usePlayfabForTimeChecking(usePlayfabForTimeChecking) {}

void BonusWheelLoader::ShowCheckInternet() {
    if (PopupsManager* popups = popupsManager.Get()) popups->TryShowCheckInternetConnectionPopup(true);
}

void BonusWheelLoader::Load() {
    // Spins granted earlier and not used yet open the wheel as they are: nothing is due, so there is
    // no server time to ask for.
    if (Player* p = player.Get(); p && config && p->DailyPrizes().Spins > 0 &&
                                  p->DailyPrizes().GetRemainingTime(*config).Ticks() > 0) {
        finished = true;
        if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadScene(Scene::BonusWheel, false);
        return;
    }
    // This path runs through to the end within the call: self stays empty, no wait view is shown
    // and no timeout is started.
    if (usePlayfabForTimeChecking == PlayfabMode::Disabled) {
        TimeUpdated();
        return;
    }
    PlayFabManager* backend = playFabManager.Get();
    if (!backend || !backend->IsConnected()) {
        finished = true;
        // Without the server's time nothing new is granted, but the spins held are the player's.
        if (Player* p = player.Get(); p && p->DailyPrizes().Spins > 0) {
            if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadScene(Scene::BonusWheel, false);
            return;
        }
        ShowCheckInternet();
        return;
    }
    // From here the loader owns itself, so the caller may drop its pointer while the answer is
    // pending. The object must already be held by a shared_ptr, or shared_from_this throws. Finish
    // breaks the cycle.
    self = shared_from_this();
    if (LoadingScreen* overlay = loadingScreen.Get()) overlay->ShowWaitView("BonusWheel");
    if (PopupsManager* host = popupsManager.Get()) timeOutRoutine = host->StartCoroutine(TimeOut());
    // Both handlers are attached before UpdateTime is called, so an answer raised during that call
    // is not missed.
    updated = TimeManager::Updated().Add([this] { TimeUpdated(); });
    error = TimeManager::Error().Add([this] { TimeError(); });
    if (TimeManager* clock = TimeManager::Instance()) clock->UpdateTime();
}

engine::Routine BonusWheelLoader::TimeOut() {
    co_await engine::WaitForSeconds{config ? config->TimeRequestTimeout : 0.0f};
    // The handle is cleared first so that Finish does not stop the routine that is running it.
    // Finish comes last because it may release the final reference to this object.
    timeOutRoutine = {};
    ShowCheckInternet();
    Finish();
}

// The local copy keeps the object alive past Finish, since ShowCheckInternet still reads
// popupsManager.
void BonusWheelLoader::TimeError() {
    std::shared_ptr<BonusWheelLoader> keep = self;
    Finish();
    ShowCheckInternet();
}

void BonusWheelLoader::TimeUpdated() {
    // Keeps this object alive until the end of the call.
    std::shared_ptr<BonusWheelLoader> keep = self;
    Finish();
    Player* p = player.Get();
    if (!p || !config) return;
    if (p->DailyPrizes().GetRemainingTime(*config).Ticks() > 0) {
        // The server's time says nothing is due yet; spins still held open the wheel.
        if (p->DailyPrizes().Spins > 0)
            if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadScene(Scene::BonusWheel, false);
        return;
    }
    // Reached only when the remaining time is zero or less. The spins are read again afterwards,
    // so the wheel stays closed if the player still has none.
    p->AddBonusWheelSpins();
    if (p->DailyPrizes().Spins > 0)
        if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadScene(Scene::BonusWheel, false);
}

// Safe to repeat: the finished flag makes a second call return at once, so the waiting state is
// taken down a single time.
void BonusWheelLoader::Finish() {
    if (finished) return;
    finished = true;
    updated.Reset();
    error.Reset();
    // A set self marks the path that asked for the wait view; the immediate path must not hide a
    // view it never requested.
    if (LoadingScreen* overlay = loadingScreen.Get(); overlay && self) overlay->HideWaitView();
    if (timeOutRoutine)
        if (PopupsManager* host = popupsManager.Get()) host->StopCoroutine(timeOutRoutine);
    timeOutRoutine = {};
    // Stays the last statement: it may destroy this object unless the caller holds a reference of
    // its own.
    self.reset();
}

// ---- streak re-check ----

void BonusWheelDaysChecker::Start() {
    // A connection only requests the time; the check itself waits for the answer, which arrives
    // through the Updated handler below. Both handlers look up their instances when they run and
    // capture nothing.
    if (PlayFabManager* backend = PlayFabManager::Instance())
        connected = backend->Connected.Add([] {
            if (TimeManager* clock = TimeManager::Instance()) clock->UpdateTime();
        });
    // Listens to every time update, whoever asked for it, so the request made by BonusWheelLoader
    // leads to this check as well.
    timeUpdated = TimeManager::Updated().Add([] {
        if (Player* player = Player::Instance()) player->CheckInactivityTime();
    });
}
