/*
 * Copies the panel's static time scale into the engine or puts 1 back, with one shared test of the
 * panel's flags guarding both.
 */
#include "devtools/DebugManager.h"

#include "devtools/TestAdsPopup.h"
#include "engine/Time.h"

namespace {

bool Forced() { return TestAdsPopupController::wasDebugPanelOpened && TestAdsPopupController::forceTimeScaleInGame; }

}  // namespace

void DebugManager::SetTimeScale() {
    if (Forced()) engine::Time::SetTimeScale(TestAdsPopupController::forcedTimeScale);
}

void DebugManager::ResetTimeScale() {
    if (Forced()) engine::Time::SetTimeScale(1);
}
