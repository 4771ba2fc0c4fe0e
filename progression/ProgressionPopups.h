#pragma once

#include "ui/PopupController.h"

// The level-up popup of the classic track; the VIP one derives from it.
class NewLevelPopupController : public AnimatedPopupController {};

// The daily gift's popup.
class DailyGiftController : public AnimatedPopupController {};

// The popup that pays a new player's welcome bonus.
class WelcomeBonusPopupController : public AnimatedPopupController {};
