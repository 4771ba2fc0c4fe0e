#include "social/FacebookManager.h"

#include "core/Persistence.h"

bool FacebookManager::IsDisabled() {
    if (!isDisabled) isDisabled = PersistenceManager::GetBool(FACEBOOK_DISABLED_MODE_KEY, true);
    return *isDisabled;
}

void FacebookManager::SetIsDisabled(bool value) {
    if (isDisabled && *isDisabled == value) return;
    isDisabled = value;
    PersistenceManager::SetBool(FACEBOOK_DISABLED_MODE_KEY, value);
    PersistenceManager::Save();
}

void FacebookManager::ResetForTests() {
    isDisabled.reset();
}
