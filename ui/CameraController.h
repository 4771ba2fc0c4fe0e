#pragma once

#include "engine/GameObject.h"

namespace engine {
class Camera;
class Fields;
}  // namespace engine

// Sits on a scene camera so that full-screen popups can switch it off while they cover the screen.
// Registers with the popups manager when it starts and leaves when destroyed.
class CameraController : public engine::Component {
public:
    // The camera; when none is set, the camera on the same object.
    engine::Ref<engine::Camera> cameraComponent;

    void EnableCamera(bool enable);
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;
};
