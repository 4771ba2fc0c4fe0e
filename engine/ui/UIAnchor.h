#pragma once

#include "engine/GameObject.h"
#include "engine/ui/Geometry.h"

namespace engine {

class Fields;

// Keeps its object at a side of the screen, moved by a fraction of the screen's size (relativeOffset,
// x to the right, y up) and by a number of screen pixels (pixelOffset), whatever the screen's shape.
class UIAnchor : public Component {
public:
    Pivot side = Pivot::Center;
    Vector2 relativeOffset;
    Vector2 pixelOffset;
    // Placed once when it starts instead of every frame.
    bool runOnlyOnce = false;

    // Places the object now.
    void Apply();
    void Reflect(Fields& f);

protected:
    void Start() override;
    void Update() override;

private:
    bool applied_ = false;
};

}  // namespace engine
