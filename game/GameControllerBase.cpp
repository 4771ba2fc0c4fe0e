/*
 * Keeps one shared reference to the controller that woke last, set in Awake and dropped in
 * OnDestroy.
 */
#include "game/GameControllerBase.h"

namespace {
engine::Ref<GameControllerBase>& InstanceRef() {
    static engine::Ref<GameControllerBase> instance;
    return instance;
}
}  // namespace

int GameControllerBase::rounds = 0;

engine::Event<>& GameControllerBase::Initialized() {
    static engine::Event<> event;
    return event;
}

GameControllerBase* GameControllerBase::Instance() {
    return InstanceRef().Get();
}

void GameControllerBase::Awake() {
    InstanceRef() = this;
    Initialized().Invoke();
}

void GameControllerBase::OnDestroy() {
    // If another controller woke meanwhile, the reference is already its own and must survive this
    // one's destruction.
    if (InstanceRef().Get() == this) InstanceRef() = nullptr;
}
