/*
 * Lets the player step through or pick a game speed, with the marks showing the choice. Start
 * wires the buttons, and plus, minus and the five direct buttons all end in SetSpeed, which
 * repaints the marks and then reports and stores the value. The controller's Setup hands the
 * player to the view and closes the popup on OK.
 */
#include "ui/GameSpeedPopup.h"

#include <algorithm>
#include <string>

#include "analytics/Analytic.h"
#include "core/RoutineUtility.h"
#include "engine/template/Fields.h"
#include "player/Player.h"

void GameSpeedPopupView::Setup(Player* player) {
    this->player = player;
    speed = std::clamp(player ? player->GameSpeed() : MIN_SPEED, MIN_SPEED, MAX_SPEED);
    // Going through SetSpeed is what repairs a stored value: a stored 9 is clamped to 5, differs
    // from 9, and so is reported and saved as 5.
    SetSpeed(speed);
}

void GameSpeedPopupView::SetSpeed(std::int32_t speedValue) {
    UpdatgeForeground(speedValue);
    Player* p = player.Get();
    // The marks are already repainted here, so they respond even without a player. An unchanged
    // value stops at this point, so plus at speed 5 sends no event and stores nothing.
    if (!p || speedValue == p->GameSpeed()) return;
    Analytic::SendEvent("menu_game_speed_changed_" + std::to_string(speedValue));
    p->SetGameSpeed(speedValue);
}

void GameSpeedPopupView::UpdatgeForeground(std::int32_t speedValue) {
    for (std::size_t i = 0; i < foreground.size(); ++i)
        if (engine::GameObject* mark = foreground[i].Get())
            mark->SetActive(static_cast<std::int64_t>(i) < speedValue);
}

void GameSpeedPopupView::OnPlusClicked() {
    // At the upper end the speed stays at 5, yet PlusClicked is still raised below.
    speed = std::max(std::min(speed + 1, MAX_SPEED), MIN_SPEED);
    SetSpeed(speed);
    PlusClicked.Invoke();
}

void GameSpeedPopupView::OnMinusClicked() {
    speed = std::max(std::min(speed - 1, MAX_SPEED), MIN_SPEED);
    SetSpeed(speed);
    MinusClicked.Invoke();
}

void GameSpeedPopupView::OnSpeedClicked(std::int32_t value) {
    speed = value;
    SetSpeed(value);
}

void GameSpeedPopupView::OnTitleClicked() {
    TitleClicked.Invoke();
}

void GameSpeedPopupView::Start() {
    PopupView::Start();
    // The handlers hold a Ref instead of a bare pointer and look the view up on each click, so a
    // click after the view has gone does nothing.
    engine::Ref<GameSpeedPopupView> self(this);
    auto on = [self](void (GameSpeedPopupView::*method)()) {
        return [self, method] {
            if (GameSpeedPopupView* view = self.Get()) (view->*method)();
        };
    };
    auto choose = [self](std::int32_t value) {
        return [self, value] {
            if (GameSpeedPopupView* view = self.Get()) view->OnSpeedClicked(value);
        };
    };
    EngineObjectUtility::SetClickHandler(buttonOk.Get(), [self] {
        if (GameSpeedPopupView* view = self.Get()) view->OkClicked.Invoke();
    });
    EngineObjectUtility::SetClickHandler(buttonPlus.Get(), on(&GameSpeedPopupView::OnPlusClicked));
    EngineObjectUtility::SetClickHandler(buttonMinus.Get(), on(&GameSpeedPopupView::OnMinusClicked));
    EngineObjectUtility::SetClickHandler(titleButton.Get(), on(&GameSpeedPopupView::OnTitleClicked));
    engine::UIButton* speeds[] = {speedButton1.Get(), speedButton2.Get(), speedButton3.Get(),
                                  speedButton4.Get(), speedButton5.Get()};
    // Positions 0 to 4 in the array stand for speeds 1 to 5.
    for (std::int32_t i = 0; i < 5; ++i) EngineObjectUtility::SetClickHandler(speeds[i], choose(i + 1));
}

void GameSpeedPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("buttonMinus", buttonMinus);
    f.Ref("buttonOk", buttonOk);
    f.Ref("buttonPlus", buttonPlus);
    f.Ref("speedButton1", speedButton1);
    f.Ref("speedButton2", speedButton2);
    f.Ref("speedButton3", speedButton3);
    f.Ref("speedButton4", speedButton4);
    f.Ref("speedButton5", speedButton5);
    f.Ref("titleButton", titleButton);
    f.Refs("foreground", foreground);
}

void GameSpeedPopupController::Setup(Player* player) {
    auto* view = dynamic_cast<GameSpeedPopupView*>(PopupView());
    if (!view) return;
    view->Setup(player);
    okClicked = view->OkClicked.Add([this] { HideInternal(true); });
}
