#pragma once

#include "progression/NewLevelPopup.h"
#include "ui/PopupController.h"

// The daily gift's popup.
class DailyGiftController : public AnimatedPopupController {};

// The popup that pays a new player's welcome bonus.
class WelcomeBonusPopupController : public AnimatedPopupController {};
