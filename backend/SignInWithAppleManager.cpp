/*
 * Keeps the Apple user id and identity token both in memory and in the persistent store, while
 * Login and GetCredentialState only raise Error. UniqueAwake loads the pair, and SetUserIdentity
 * and RemoveUserIdentity change both copies and then save.
 */
#include "backend/SignInWithAppleManager.h"

#include "core/Persistence.h"

void SignInWithAppleManager::UniqueAwake() {
    userId = PersistenceManager::GetString(USER_ID_KEY, "");
    identityToken = PersistenceManager::GetString(IDENTITY_TOKEN_KEY, "");
}

void SignInWithAppleManager::Login() {
    Error.Invoke("Sign in with Apple is not available");
}

void SignInWithAppleManager::GetCredentialState() {
    Error.Invoke("Sign in with Apple is not available");
}

std::string SignInWithAppleManager::GetLastIdentityToken() {
    if (SignInWithAppleManager* manager = Instance()) return manager->identityToken;
    return PersistenceManager::GetString(IDENTITY_TOKEN_KEY, "");
}

// The stored keys are deleted even when no manager exists. With one, its own copies are cleared
// too, or GetLastIdentityToken would go on returning the old token.
void SignInWithAppleManager::RemoveUserIdentity() {
    if (SignInWithAppleManager* manager = Instance()) {
        manager->userId.clear();
        manager->identityToken.clear();
    }
    PersistenceManager::DeleteKey(USER_ID_KEY);
    PersistenceManager::DeleteKey(IDENTITY_TOKEN_KEY);
    PersistenceManager::Save();
}

void SignInWithAppleManager::SetUserIdentity(const std::string& newUserId, const std::string& newIdentityToken) {
    userId = newUserId;
    identityToken = newIdentityToken;
    PersistenceManager::SetString(USER_ID_KEY, userId);
    PersistenceManager::SetString(IDENTITY_TOKEN_KEY, identityToken);
    PersistenceManager::Save();
}
