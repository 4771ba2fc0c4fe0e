/*
 * Verifies that the backend's FacebookAccess passes its questions and requests on to
 * FacebookManager, and what it answers when nothing is registered behind it. A fake SDK that is
 * always logged in sits under the manager, so a refusal can come only from the disabled switch or
 * the missing registration. The fake calls its callbacks before returning, which lets the tests
 * check results right after each call. Since the manager's state is static, it is reset around
 * every test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/FacebookAccess.h"
#include "social/FacebookManager.h"
#include "support/WorldFixture.h"

namespace {

// A Facebook SDK on which a player is logged in with a token.
class LoggedInSdk : public IFacebookSdk {
public:
    bool IsInitialized() const override { return true; }
    bool IsLoggedIn() const override { return true; }
    void LogIn(const std::vector<std::string>&, std::function<void(std::optional<std::string>)> done) override {
        // The optional carries an error message, so an empty one reports a successful login.
        done(std::nullopt);
    }
    void LogOut() override { ++logOuts; }
    void GetAccessToken(std::function<void(std::optional<std::string>)> done) override { done(std::string("token")); }
    void GetUserInformation(std::function<void(FacebookFields)> done, std::function<void(std::string)>) override {
        done(FacebookFields{});
    }
    // Lets a test see that a logout really arrived at the SDK.
    int logOuts = 0;
};

class FacebookAccessTest : public WorldTest {
protected:
    // Resetting before as well as after protects each test from SDKs and switches set elsewhere in
    // the process, and leaves none behind for later tests.
    void SetUp() override { FacebookManager::ResetForTests(); }
    void TearDown() override { FacebookManager::ResetForTests(); }
};

// What the backend asks of Facebook reaches the social subsystem's manager, with its availability
// rules: nothing while Facebook is switched off, the SDK's answers once it is on.
TEST_F(FacebookAccessTest, TheBackendReachesFacebookThroughTheManager) {
    // The test keeps its own shared pointer so that it can read the logout count after handing the
    // SDK to the manager.
    auto sdk = std::make_shared<LoggedInSdk>();
    FacebookManager::SetSdk(sdk);
    FacebookManager::SetIsDisabled(true);
    EXPECT_FALSE(FacebookAccess::IsAvailable());
    EXPECT_FALSE(FacebookAccess::IsLoggedIn());
    std::optional<std::string> error;
    // The success callback is null, so a refused login must report through the error callback
    // alone.
    FacebookAccess::LogInWithReadPermissions({"email"}, nullptr, [&](std::string e) { error = e; });
    // The optional starts without a value, so this equality also proves that the callback ran, and
    // did so before the call returned.
    EXPECT_EQ(error, "");

    FacebookManager::SetIsDisabled(false);
    EXPECT_TRUE(FacebookAccess::IsAvailable());
    EXPECT_TRUE(FacebookAccess::IsLoggedIn());
    EXPECT_TRUE(FacebookAccess::IsInitialized());
    std::optional<std::string> token;
    FacebookAccess::GetCurrentAccessTokenString([&](std::optional<std::string> t) { token = t; });
    EXPECT_EQ(token, "token");
    bool loggedIn = false;
    // Here the error callback is the null one: a successful login must not touch it.
    FacebookAccess::LogInWithReadPermissions({"email"}, [&] { loggedIn = true; }, nullptr);
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(FacebookAccess::IsLoggedPreviously());
    FacebookAccess::LogOut();
    EXPECT_EQ(sdk->logOuts, 1);
    // Addresses are compared because subscribers must reach the manager's own event; a copy would
    // never be raised along with it.
    EXPECT_EQ(&FacebookAccess::Initialized(), &FacebookManager::Initialized);
}

// With nothing registered Facebook is unavailable: every question answers no, the requests that
// report errors report an empty one, the rest are dropped.
TEST_F(FacebookAccessTest, WithNothingRegisteredFacebookIsUnavailable) {
    // A working SDK is set and enabled first, so the refusals below are due to the missing
    // registration and nothing else.
    FacebookManager::SetSdk(std::make_shared<LoggedInSdk>());
    FacebookManager::SetIsDisabled(false);
    FacebookAccess::Register(nullptr);
    EXPECT_FALSE(FacebookAccess::IsAvailable());
    EXPECT_FALSE(FacebookAccess::IsInitialized());
    EXPECT_FALSE(FacebookAccess::IsLoggedIn());
    EXPECT_FALSE(FacebookAccess::IsLoggedPreviously());
    EXPECT_FALSE(FacebookAccess::CanShowFacebookPopup("Login"));
    // One flag serves every callback that must stay silent: the token answer, the login success
    // and the user information.
    bool called = false;
    FacebookAccess::GetCurrentAccessTokenString([&](std::optional<std::string>) { called = true; });
    EXPECT_FALSE(called);
    std::vector<std::string> errors;
    FacebookAccess::LogInWithReadPermissions({"email"}, [&] { called = true; },
                                             [&](std::string e) { errors.push_back(e); });
    FacebookAccess::GetFacebookUserInformation([&](FacebookFields) { called = true; },
                                               [&](std::string e) { errors.push_back(e); });
    EXPECT_FALSE(called);
    // Exactly two errors are expected, one from the login and one from the user information. The
    // token request has no error callback, so it is dropped without a word.
    EXPECT_EQ(errors, (std::vector<std::string>{"", ""}));
    // These two have no result to compare; the test only requires that they return normally with
    // nothing registered.
    FacebookAccess::LogOut();
    FacebookAccess::LogAppEvent("fb_mobile_purchase", 1.0f, services::ServiceJson::object());
}

}  // namespace
