/*
 * Ties a scene camera to the popups manager, from registration at start to removal on destruction;
 * without a manager or camera the step is skipped.
 */
#include "ui/CameraController.h"

#include "engine/template/Fields.h"
#include "engine/ui/Camera.h"
#include "ui/PopupsManager.h"

void CameraController::Start() {
    // Resolved before registering, so the manager receives a usable controller.
    if (!cameraComponent) cameraComponent = GetComponent<engine::Camera>();
    if (PopupsManager* manager = PopupsManager::Instance()) manager->RegisterCamera(this);
}

void CameraController::OnDestroy() {
    if (PopupsManager* manager = PopupsManager::Instance()) manager->UnRegisterCamera(this);
}

void CameraController::EnableCamera(bool enable) {
    if (engine::Camera* camera = cameraComponent.Get()) camera->SetEnabled(enable);
}

void CameraController::Reflect(engine::Fields& f) {
    f.Ref("cameraComponent", cameraComponent);
}
