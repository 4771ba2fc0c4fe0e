#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/template/Template.h"
#include "progression/NewLevelPopup.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

// The daily gift's popup (the balance tasks check their goal when it is hidden).
class DailyGiftController : public AnimatedPopupController {};

// The daily gift's look: the reward's text on every one of its labels.
class DailyGiftView : public PopupView {
public:
    std::vector<engine::Ref<engine::UILabel>> rewardLabels;

    void Initialize(const std::string& reward);
    void Reflect(engine::Fields& f);
};

// A character's message with a coin amount (nothing in the game opens it).
class WelcomeBonusPopupController : public CharacterMessagePopupController {
public:
    void Setup(std::int32_t coins, const engine::TemplatePtr& character);
};

// Tells a new player how many minutes of free daub hints came with the game.
class WelcomeBonusHintsPopupController : public CharacterMessagePopupController {
public:
    // The message is "{0} minutes" with the seconds in whole minutes (150 seconds read as 2).
    void Setup(std::int32_t daubHintsSeconds, const engine::TemplatePtr& character);
    static std::string MinutesText(std::int32_t daubHintsSeconds);
};
