#pragma once

#include "engine/GameObject.h"

namespace engine {

class Fields;

// Draws the panels of the layers in its culling mask, cameras in order of depth. Without any camera
// the toolkit draws every layer. The "Hidden" layer is drawn by no camera.
class Camera : public Component {
public:
    enum class ClearFlags { Skybox, SolidColor, Depth, Nothing };
    ClearFlags clearFlags = ClearFlags::Depth;
    Color backgroundColor{0.08f, 0.09f, 0.14f, 1};
    int cullingMask = -1;
    float depth = 0;

    bool Draws(int layer) const {
        return layer != Layers::Hidden && layer >= 0 && layer < 32 && ((cullingMask >> layer) & 1) != 0;
    }
    // World units to viewport (0..1 across the screen, y up) and back; z is kept.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;

    // The enabled camera of the lowest depth, or null.
    static Camera* main();

    void Reflect(Fields& f);
};

}  // namespace engine
