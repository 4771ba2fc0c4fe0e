/*
 * Follows the friend invites that arrive with the Facebook login data through to the added friend
 * and the deleted Facebook request. The handler works on one invite at a time: refresh the
 * friends, look the sender up, add them, delete the request, then take the next. The scripted
 * backend and the SDK below hold their callbacks until a test answers them, so each pause between
 * two steps can be inspected. A test therefore has to answer in the order the handler asks.
 */
#include <gtest/gtest.h>

#include "engine/Debug.h"
#include "social/FacebookInvitesHandler.h"
#include "social/FacebookManager.h"
#include "social/SocialFixture.h"

namespace socialtest {
namespace {

// Facebook with deletions that wait for the test.
class DeletingSdk : public IFacebookSdk {
public:
    // One deletion that was asked for and not yet answered. The test finishes it by calling done
    // or error.
    struct Deletion {
        std::string path;
        std::function<void(std::string)> done;
        std::function<void(std::string)> error;
    };
    std::vector<Deletion> deletions;

    // Reporting an initialized and logged-in SDK lets a deletion through; the remaining methods
    // are empty because the invites come from the login data instead.
    bool IsInitialized() const override { return true; }
    bool IsLoggedIn() const override { return true; }
    void LogIn(const std::vector<std::string>&, std::function<void(std::optional<std::string>)>) override {}
    void LogOut() override {}
    void GetAccessToken(std::function<void(std::optional<std::string>)>) override {}
    void GetUserInformation(std::function<void(FacebookFields)>, std::function<void(std::string)>) override {}
    void DeleteRequest(const std::string& path, std::function<void(std::string)> done,
                       std::function<void(std::string)> error) override {
        deletions.push_back({path, std::move(done), std::move(error)});
    }
};

class FacebookInvitesHandlerTest : public SocialTest {
protected:
    void SetUp() override {
        SocialTest::SetUp();
        FacebookManager::ResetForTests();
        // Facebook is enabled and given its SDK before the handler is created and started.
        FacebookManager::SetIsDisabled(false);
        FacebookManager::SetSdk(sdk);
        handler = std::make_unique<FacebookInvitesHandler>(*friends, *backend, &analytics, nullptr, nullptr);
        friends->Start();
        handler->Start();
    }
    void TearDown() override {
        // The handler holds references to the friends list and the backend, so it is destroyed
        // before the base fixture takes those down.
        handler.reset();
        FacebookManager::ResetForTests();
        SocialTest::TearDown();
    }
    void LoginWith(std::vector<FacebookInvite> invites) {
        PlayFabLoginData data;
        data.FacebookFields = FacebookFields{std::nullopt, std::move(invites)};
        // The login data must be in place before Connect, since the connection is what makes the
        // handler read its invites.
        backend->loginData = data;
        Connect();
    }
    // One sender who is not on the list yet: refresh, lookup, addition.
    // The backend answers the refresh with the friends made so far.
    void AddNewSender(const std::string& id) {
        std::vector<FriendData> listed;
        for (const auto& f : friends->Friends) listed.push_back(*f);
        backend->AnswerFriends(std::move(listed));
        auto lookup = backend->TakeLookup();
        // A failed ASSERT leaves only this helper, not the test that called it, so later failures
        // in the test may just follow from this one.
        ASSERT_EQ(lookup.id, id);
        lookup.found(Friend(id, {}));
        auto addition = backend->TakeAddition();
        ASSERT_EQ(addition.friendId, id);
        addition.answer(AddAnswer(true, std::nullopt, {"added"}));
    }
    // Cuts each event before its invite id, which leaves
    // "fb_invite_start_processing{playfab_id=AAAA1111". An event without that field is kept whole,
    // because a failed find returns npos and substr then takes everything.
    std::vector<std::string> Events(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& e : analytics.recorder.events)
            if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(0, e.find(",invite_id")));
        return out;
    }

    std::shared_ptr<DeletingSdk> sdk = std::make_shared<DeletingSdk>();
    std::unique_ptr<FacebookInvitesHandler> handler;
};

TEST_F(FacebookInvitesHandlerTest, RequestsAreHandledOneAfterTheOtherAndDeleted) {
    LoginWith({{"r1", {"AAAA1111"}}, {"r2", {"BBBB2222"}}, {"r3", {"CCCC3333"}}});
    AddNewSender("AAAA1111");
    EXPECT_TRUE(backend->lookups.empty());  // the next waits for the deletion
    ASSERT_EQ(sdk->deletions.size(), 1u);
    EXPECT_EQ(sdk->deletions[0].path, "/r1");
    EXPECT_EQ(handler->Invites()->size(), 2u);  // taken out before the deletion was asked for
    // The friends list does not refresh again inside its interval, and AddNewSender expects a
    // refresh to answer, so the clock is moved before the next invite starts.
    clock.StepSeconds(FRIENDS_INTERVAL);
    ScriptedSocialBackend::Take(sdk->deletions).done("ok");
    AddNewSender("BBBB2222");
    clock.StepSeconds(FRIENDS_INTERVAL);
    // A failed deletion is logged and the handler moves on.
    engine::LogCapture log;
    ScriptedSocialBackend::Take(sdk->deletions).error("gone");
    EXPECT_TRUE(log.ContainsError("[FACEBOOK] Failed to delete invite from Facebook gone"));
    EXPECT_EQ(analytics.recorder.errors, std::vector<std::string>{"error_fb_invite_delete"});
    AddNewSender("CCCC3333");
    ScriptedSocialBackend::Take(sdk->deletions).done("ok");
    EXPECT_FALSE(handler->IsProcessing());
    EXPECT_EQ(Events("fb_invite_start_processing").size(), 3u);
    EXPECT_EQ(Events("fb_invite_start_processing{playfab_id=")[0], "fb_invite_start_processing{playfab_id=AAAA1111");
    // The second sender is absent because that deletion failed, but the friendship was made before
    // the deletion, so the list still ends with three friends.
    EXPECT_EQ(Events("fb_invite_deleted"), (std::vector<std::string>{"fb_invite_deleted{playfab_id=AAAA1111,result=ok}",
                                                                      "fb_invite_deleted{playfab_id=CCCC3333,result=ok}"}));
    EXPECT_EQ(friends->Friends.size(), 3u);
}

TEST_F(FacebookInvitesHandlerTest, TwoRequestsOfOneSenderAddOnceAndDeleteBoth) {
    // Both spellings mean the same sender, as case and the trailing space are ignored.
    LoginWith({{"r1", {"aaaa1111 "}}, {"r2", {"AAAA1111"}}});
    AddNewSender("AAAA1111");
    ScriptedSocialBackend::Take(sdk->deletions).done("ok");
    // Already a friend, the refresh inside its interval: completes at once.
    EXPECT_TRUE(backend->additions.empty());
    ASSERT_EQ(sdk->deletions.size(), 1u);
    EXPECT_EQ(sdk->deletions[0].path, "/r2");
}

TEST_F(FacebookInvitesHandlerTest, AWrongSenderIsDeletedAFailedLookupStopsTheHandler) {
    LoginWith({{"r1", {"AAAA1111"}}, {"r2", {"BBBB2222"}}});
    backend->AnswerFriends(std::vector<FriendData>{});
    // A wrong id is a final answer, so the invite is deleted and the next one is taken. The lookup
    // error further down says nothing about the sender: that request is kept on Facebook and the
    // handler stays busy.
    backend->TakeLookup().wrongId();
    ASSERT_EQ(sdk->deletions.size(), 1u);
    ScriptedSocialBackend::Take(sdk->deletions).done("ok");
    backend->TakeLookup().error();
    EXPECT_TRUE(sdk->deletions.empty());
    EXPECT_TRUE(handler->IsProcessing());

    // A reconnection while busy only replaces the list.
    clock.StepSeconds(FRIENDS_INTERVAL);
    LoginWith({{"r3", {"CCCC3333"}}});
    EXPECT_TRUE(backend->lookups.empty());
    // The new invite is stored but not started, since the handler is still on the one whose lookup
    // failed.
    EXPECT_EQ(handler->Invites()->size(), 1u);
}

TEST_F(FacebookInvitesHandlerTest, UnusableSendersAreLoggedAndIgnored) {
    engine::LogCapture log;
    // The first three senders are refused: one has characters no id has, one is empty and one is
    // the player. They cause no backend call or deletion and do not hold up the fourth.
    LoginWith({{"r1", {"x&sender_id=1"}}, {"r2", {""}}, {"r3", {backend->ownId}}, {"r4", {"DDDD4444"}}});
    // Only the usable sender is acted on.
    int ignored = 0;
    for (const auto& line : log.Errors()) ignored += line.find("[FACEBOOK] Ignored a Facebook invite") != std::string::npos;
    EXPECT_EQ(ignored, 3);
    AddNewSender("DDDD4444");
    EXPECT_EQ(sdk->deletions.size(), 1u);
    EXPECT_EQ(sdk->deletions[0].path, "/r4");
}

TEST_F(FacebookInvitesHandlerTest, NoFacebookFieldsNothingHappensAndFacebookAwayFailsTheDeletion) {
    // Login data without Facebook fields gives the handler nothing to do, so not even the friends
    // are refreshed.
    backend->loginData = PlayFabLoginData{};
    Connect();
    EXPECT_TRUE(backend->friendsRequests.empty());
    EXPECT_FALSE(handler->IsProcessing());

    // With no SDK the deletion fails without waiting for an answer. The sender is added all the
    // same and the handler finishes.
    FacebookManager::SetSdk(nullptr);
    // Ends the first session, so that LoginWith makes a new connection for the handler to react
    // to.
    backend->SetSessionConnected(false);
    LoginWith({{"r1", {"AAAA1111"}}});
    AddNewSender("AAAA1111");
    EXPECT_FALSE(handler->IsProcessing());
    EXPECT_EQ(analytics.recorder.errors, std::vector<std::string>{"error_fb_invite_delete"});
}

}  // namespace
}  // namespace socialtest
