#pragma once

#include <string>

#include "core/Singleton.h"
#include "engine/Event.h"

// Sign in with Apple. The plug-in exists only on Apple's platforms: here the manager reports itself
// unavailable, so no Apple login or link is ever started. The user id and identity token are kept
// under "SignInWithAppleUserId" and "SignInWithAppleIdentityToken".
class SignInWithAppleManager : public Singleton<SignInWithAppleManager> {
public:
    static constexpr const char* USER_ID_KEY = "SignInWithAppleUserId";
    static constexpr const char* IDENTITY_TOKEN_KEY = "SignInWithAppleIdentityToken";

    engine::Event<const std::string&> Error;
    engine::Event<> LoggedIn;
    engine::Event<bool> CredentialStateReceived;

    static bool IsSignInWithAppleAvailable() { return false; }
    // Without the plug-in both answer with Error.
    void Login();
    void GetCredentialState();
    // The stored identity token (the manager's, or the stored one when there is no manager).
    static std::string GetLastIdentityToken();
    static void ClearIdentityToken() { RemoveUserIdentity(); }
    static void RemoveUserIdentity();
    void SetUserIdentity(const std::string& userId, const std::string& identityToken);

protected:
    void UniqueAwake() override;
    virtual void OnLoggedIn() { LoggedIn.Invoke(); }
    virtual void OnCredentialStateReceived(bool isAuthorized) { CredentialStateReceived.Invoke(isAuthorized); }

private:
    std::string userId;
    std::string identityToken;
};
