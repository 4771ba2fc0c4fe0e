#include "devtools/DebugManager.h"

#include "engine/Time.h"

void DebugManager::ResetTimeScale() {
    if (wasDebugPanelOpened && forceTimeScaleInGame) engine::Time::SetTimeScale(1);
}
