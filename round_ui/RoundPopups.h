#pragma once

// The round's popups, for the round controller and the popups manager.
#include "round_ui/InfoPopups.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/RoundMessagePopups.h"
#include "round_ui/RoundRewardsPopup.h"
#include "round_ui/UnlockLocationPopup.h"

// The component kinds of the round screen and its popups, for templates.
void RegisterRoundComponents();
