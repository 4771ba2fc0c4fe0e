#pragma once

#include "core/Singleton.h"

// Applies the developer panel's forced time scale at fixed points of a round. The time scale is only
// touched once the panel was opened in this run and its switch is on (TestAdsPopupController's
// statics).
class DebugManager : public Singleton<DebugManager> {
public:
    // The forced time scale (when the round set-up reaches its power-ups step).
    static void SetTimeScale();
    // Back to a time scale of 1 (before the round rewards and the extra-time offer).
    static void ResetTimeScale();
};
