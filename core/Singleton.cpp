/*
 * Keeps one live manager per type: a later duplicate destroys its whole object on waking, and
 * SingletonManager skips templates whose type already has an instance.
 */
#include "core/Singleton.h"

bool BaseSingleton::IsUnique() const {
    BaseSingleton* instance = GetInstance();
    return !instance || instance->IsDestroyed() || instance == this;
}

void BaseSingleton::Awake() {
    if (!IsUnique()) {
        engine::Destroy(&gameObject());
        return;
    }
    // Stored before UniqueAwake runs, so code called from that set-up already finds this object
    // through Instance().
    StoreInstance();
    gameObject().DontDestroyOnLoad();
    UniqueAwake();
}

void SingletonManager::InitializeSingleton(const SingletonTemplate& singletonTemplate) {
    if (!singletonTemplate.isUnique || !singletonTemplate.isUnique()) return;
    // The copy carries exactly the template's name; its own creation step stores the instance.
    engine::GameObject* copy = engine::GameObject::Create(singletonTemplate.name);
    if (singletonTemplate.build) singletonTemplate.build(*copy);
}

void SingletonManager::Awake() {
    for (const auto& singletonTemplate : singletons) InitializeSingleton(singletonTemplate);
}
