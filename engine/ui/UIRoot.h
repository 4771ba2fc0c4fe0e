#pragma once

#include "engine/GameObject.h"

namespace engine {

class Fields;

// The top of a UI tree. It fixes the UI's height in units (manualHeight) so a screen reads the same
// on any device: one unit is PixelSizeAdjustment() pixels' worth of the screen's height.
class UIRoot : public Component {
public:
    int manualHeight = 720;
    // Not below / not above these heights in units when the screen is unusually small or large.
    int minimumHeight = 320;
    int maximumHeight = 1536;
    // Trees stack by their roots' depth, as UI cameras of different depths would: every panel of a
    // deeper tree draws, and takes taps, above every panel of a shallower one, whatever their own
    // sorting orders and depths. A panel belongs to the nearest root above it.
    int depth = 0;

    int activeHeight() const;
    // Units per screen pixel for a screen of this height (the root's height divided by it).
    float GetPixelSizeAdjustment(int screenHeight) const;
    float pixelSizeAdjustment() const;

    static UIRoot* Find();  // the current world's first enabled root

    void Reflect(Fields& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
