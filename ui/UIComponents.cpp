#include "ui/UIComponents.h"

#include "engine/template/ComponentRegistry.h"
#include "game/DaubsTimerController.h"
#include "ui/HudUIController.h"
#include "ui/ScrollButtons.h"

void RegisterUIComponents() {
    using R = engine::ComponentRegistry;
    R::Register<HudUIController>("HudUIController");
    R::Register<HudPowerupView>("HudPowerupView");
    R::Register<DaubsTimerController>("DaubsTimerController");
    R::Register<ScrollButtons>("ScrollButtons");
}
