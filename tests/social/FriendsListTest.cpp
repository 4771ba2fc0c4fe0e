/*
 * Drives a friends list against a scripted backend that holds each request until the test answers
 * it, so the state between asking and answering can be checked. The first group covers refresh
 * rules: one request in flight, a minimum interval counted on a manual clock, and what failure,
 * reconnection or a missing login does to the time stamp. The second group covers the entries
 * themselves: how tags choose a list, how tag edits and additions wait for confirmation, and how
 * profile lookups and ids are handled. Events are counted through subscriptions held in local
 * variables, and a test has to subscribe before the call whose events it counts.
 */
#include <gtest/gtest.h>

#include "social/SocialFixture.h"

namespace socialtest {
namespace {

// Adds nothing to the fixture; deriving from it only gives the refresh tests a suite name of their
// own.
class ServerEntityTest : public SocialTest {};

TEST_F(ServerEntityTest, OneRequestAtATimeAndEveryCallerHearsItsAnswer) {
    int answers = 0, changes = 0;
    // The weights keep outcomes apart in one number: a single success gives 1, two successes give
    // 2, and a failure would add 100.
    auto a = friends->UpdatedFromServer.Add([&](bool ok) { answers += ok ? 1 : 100; });
    auto c = friends->Changed.Add([&] { ++changes; });
    friends->UpdateFromServer();
    friends->UpdateFromServer();
    EXPECT_EQ(backend->friendsRequests.size(), 1u);
    EXPECT_EQ(answers, 0);  // the second call raised nothing
    // The empty vector is spelled out with its type because it means a successful answer with no
    // friends, while std::nullopt stands for a failed request.
    backend->AnswerFriends(std::vector<FriendData>{});
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(friends->WasUpdatedFromServer());
    EXPECT_EQ(friends->LastUpdateTime(), START);
}

TEST_F(ServerEntityTest, TheIntervalCountsFromTheLastSuccessAndIsInclusive) {
    LoadFriends({});
    int answers = 0, changes = 0;
    auto a = friends->UpdatedFromServer.Add([&](bool ok) { answers += ok; });
    auto c = friends->Changed.Add([&] { ++changes; });
    // One second short of the interval pins the lower side of the boundary; the single step
    // further down lands exactly on it, so the pair would catch a comparison that is off by one.
    clock.StepSeconds(FRIENDS_INTERVAL - 1);
    friends->UpdateFromServer();  // inside the interval: answered at once, nothing sent, no change
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(backend->friendsRequests.empty());
    clock.StepSeconds(1);
    friends->UpdateFromServer();  // exactly the interval later: sent
    EXPECT_EQ(backend->friendsRequests.size(), 1u);
}

TEST_F(ServerEntityTest, AFailureKeepsTheStampAndAReconnectionForgetsIt) {
    friends->Start();
    LoadFriends({Friend("A1", {})});
    // Moves past the interval so the next call really reaches the backend and can fail; inside the
    // interval it would be answered as a success with nothing sent.
    clock.StepSeconds(FRIENDS_INTERVAL);
    std::vector<bool> answers;
    auto a = friends->UpdatedFromServer.Add([&](bool ok) { answers.push_back(ok); });
    friends->UpdateFromServer();
    backend->AnswerFriends(std::nullopt);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(friends->WasUpdatedFromServer());
    // The clock now reads START + FRIENDS_INTERVAL, so a stamp still at START shows that the
    // failure did not write a new one.
    EXPECT_EQ(friends->LastUpdateTime(), START);
    EXPECT_EQ(friends->Friends.size(), 1u);  // the content stays

    // A fresh success, then a reconnection: the next call goes out whatever the interval.
    friends->UpdateFromServer();
    // The retry was sent without moving the clock because the failed attempt left the stamp a full
    // interval back. This success stamps the current moment, so without the reconnection below the
    // next call would fall inside the interval and send nothing.
    backend->AnswerFriends(std::vector<FriendData>{});
    int connected = 0;
    auto c = friends->Connected.Add([&] { ++connected; });
    Connect();
    EXPECT_EQ(connected, 1);
    EXPECT_FALSE(friends->WasUpdatedFromServer());
    friends->UpdateFromServer();
    EXPECT_EQ(backend->friendsRequests.size(), 1u);

    // A reconnection while that request is in flight leaves it in flight: no second request.
    backend->SetSessionConnected(false);
    // The request sent before the drop still counts: its answer, given after this reconnection,
    // marks the list as updated again.
    Connect();
    friends->UpdateFromServer();
    EXPECT_EQ(backend->friendsRequests.size(), 1u);
    backend->AnswerFriends(std::vector<FriendData>{});
    EXPECT_TRUE(friends->WasUpdatedFromServer());
}

TEST_F(ServerEntityTest, WithoutAnIntervalEveryCallIsSentAndWithoutALoginItFails) {
    // With an interval of 0 the elapsed time of 0 seconds already reaches the limit, so the second
    // call is sent although the clock never moves.
    FriendsList eager(*backend, clock, nullptr, 0);
    eager.UpdateFromServer();
    backend->AnswerFriends(std::vector<FriendData>{});
    eager.UpdateFromServer();
    EXPECT_EQ(backend->friendsRequests.size(), 1u);
    backend->AnswerFriends(std::vector<FriendData>{});

    // The real facade, not logged in, fails the request at once.
    auto* real = engine::GameObject::Create("Offline")->AddComponent<PlayFabManager>();
    FriendsList offline(*real, clock, nullptr, 0);
    std::vector<bool> answers;
    auto a = offline.UpdatedFromServer.Add([&](bool ok) { answers.push_back(ok); });
    offline.UpdateFromServer();
    EXPECT_EQ(answers, std::vector<bool>{false});
    // The failure arrives inside the call itself, so the in-flight mark has to be cleared by then;
    // if it stayed set, later refreshes would be held back.
    EXPECT_FALSE(offline.IsUpdating());
}

class FriendsListTest : public SocialTest {};

TEST_F(FriendsListTest, EntriesAreSortedByTheirTags) {
    // "removed" outranks "requester", which is why R1 with both tags lands among the removed
    // friends. "requester" alone makes an invitation, and an entry with neither tag, even one with
    // no tags, is a friend. Within a list the backend's order is kept.
    LoadFriends({Friend("F1", {"accepted"}), Friend("I1", {"requester"}), Friend("R1", {"requester", "removed"}),
                 Friend("FB", {}), Friend("R2", {"removed"})});
    auto ids = [](const std::vector<FriendPtr>& list) {
        std::vector<std::string> out;
        for (const auto& f : list) out.push_back(f->PlayFabId);
        return out;
    };
    EXPECT_EQ(ids(friends->Friends), (std::vector<std::string>{"F1", "FB"}));
    EXPECT_EQ(ids(friends->Invitations), (std::vector<std::string>{"I1"}));
    EXPECT_EQ(ids(friends->RemovedFriends), (std::vector<std::string>{"R1", "R2"}));
    // Only FB counts here: it is in the friends list without any tag, while F1 carries "accepted".
    EXPECT_EQ(friends->GetFacebookFriendsCount(), 1);
    EXPECT_TRUE(friends->HasFriends());

    // A refresh replaces the contents, never the lists.
    const auto* list = &friends->Friends;
    // Without this step the reload would fall inside the interval and no request would go out for
    // the empty answer.
    clock.StepSeconds(FRIENDS_INTERVAL);
    LoadFriends({});
    EXPECT_EQ(list, &friends->Friends);
    EXPECT_FALSE(friends->HasFriends());
}

TEST_F(FriendsListTest, TagEditsApplyOnlyWhenTheBackendConfirms) {
    // One edit on one entry. The sent field is the complete tag list handed to the backend, not a
    // difference, and it becomes the entry's tags once confirmed.
    struct Case {
        const char* name;
        std::vector<std::string> tags;
        std::function<void(FriendsList&, const FriendPtr&)> edit;
        std::vector<std::string> sent;
        const char* listAfter;  // "F", "I" or "R"
    };
    // Edits keep unrelated tags and append new ones at the end: accepting turns {"requester",
    // "invited_reward"} into {"invited_reward", "accepted"}. Removing a friend keeps "accepted",
    // while declining drops "requester". Claiming swaps a single copy of the reward tag, so an
    // entry holding "invited_reward" twice still has one left to claim.
    std::vector<Case> cases{
        {"remove", {"accepted"}, [](FriendsList& l, const FriendPtr& f) { l.RemoveFriend(f); }, {"accepted", "removed"}, "R"},
        {"remove untagged", {}, [](FriendsList& l, const FriendPtr& f) { l.RemoveFriend(f); }, {"removed"}, "R"},
        {"decline", {"requester"}, [](FriendsList& l, const FriendPtr& f) { l.DeclineInvitation(f); }, {"removed"}, "R"},
        {"accept", {"requester", "invited_reward"}, [](FriendsList& l, const FriendPtr& f) { l.AcceptInvitation(f); },
         {"invited_reward", "accepted"}, "F"},
        {"restore", {"restored", "removed"}, [](FriendsList& l, const FriendPtr& f) { l.AddFriend(f); }, {"restored"}, "F"},
        {"claim invite", {"invite_reward"}, [](FriendsList& l, const FriendPtr& f) { l.ClaimInviteReward(f); },
         {"invite_reward_claimed"}, "F"},
        {"claim invited", {"invited_reward", "invited_reward"}, [](FriendsList& l, const FriendPtr& f) { l.ClaimInvitedReward(f); },
         {"invited_reward", "invited_reward_claimed"}, "F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stands still through the loop, so the stamp of the previous case must be
        // forgotten or this load would be inside the interval.
        friends->Invalidate();
        LoadFriends({Friend("X1", c.tags)});
        // Compares the pointer as well as the id, so an edit that replaced the entry with a copy
        // would show up as "?".
        auto where = [&](const FriendPtr& f) {
            FriendPtr found;
            if (friends->TryGetFriend("X1", found) && found == f) return "F";
            if (friends->TryGetInvitationFriend("X1", found) && found == f) return "I";
            if (friends->TryGetRemovedFriend("X1", found) && found == f) return "R";
            return "?";
        };
        // The tag search has to reach beyond the friends list, since some cases start as
        // invitations or removed friends. The untagged case must come out of the condition as
        // empty and take the first branch, because front() on its empty tag vector would be
        // undefined.
        FriendPtr entry = friends->GetFriendsWithTag(c.tags.empty() ? "" : c.tags.front()).empty()
                              ? friends->Friends.front()
                              : friends->GetFriendsWithTag(c.tags.front()).front();
        std::string before = where(entry);
        int errors = 0, changes = 0;
        // Declared after the counters, so the subscriptions are destroyed before the variables
        // their handlers capture. All error events feed one counter, which makes a wrong extra
        // event visible as well as a missing one.
        std::vector<engine::Subscription> subs;
        subs.push_back(friends->FriendRemovedError.Add([&] { ++errors; }));
        subs.push_back(friends->InvitationDeclinedError.Add([&] { ++errors; }));
        subs.push_back(friends->InvitationAcceptedError.Add([&] { ++errors; }));
        subs.push_back(friends->FriendAddedError.Add([&](auto) { ++errors; }));
        subs.push_back(friends->InviteRewardClaimedError.Add([&] { ++errors; }));
        subs.push_back(friends->InvitedRewardClaimedError.Add([&] { ++errors; }));
        subs.push_back(friends->Changed.Add([&] { ++changes; }));

        // Refused: nothing moves, only the error event.
        c.edit(*friends, entry);
        // Stops the test on a mismatch because the next lines index the first edit. A count of 1
        // in later cases also relies on AnswerTags taking the answered edit out of the queue.
        ASSERT_EQ(backend->tagEdits.size(), 1u);
        EXPECT_EQ(backend->tagEdits[0].id, "X1");
        EXPECT_EQ(backend->tagEdits[0].tags, c.sent);
        backend->AnswerTags(false);
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(entry->Tags, c.tags);
        EXPECT_EQ(where(entry), before);

        // Confirmed: the copy becomes the tags, the entry moves, then Changed.
        c.edit(*friends, entry);
        // The same edit is issued again after the refusal, which shows that a refused edit does
        // not block a later one.
        backend->AnswerTags(true);
        EXPECT_EQ(entry->Tags, c.sent);
        EXPECT_STREQ(where(entry), c.listAfter);
        EXPECT_EQ(changes, 1);
        // Restoring also goes through AddFriend, yet it is a tag edit and must not start a cloud
        // addition.
        EXPECT_TRUE(backend->additions.empty());
    }
}

TEST_F(FriendsListTest, OfflineTagEditsFailSoARewardCannotBeClaimedTwice) {
    auto* real = engine::GameObject::Create("Offline")->AddComponent<PlayFabManager>();
    FriendsList offline(*real, clock, nullptr, 0);
    auto entry = std::make_shared<FriendData>(Friend("X1", {"invite_reward"}));
    // The entry is put in by hand, as an offline list cannot load one.
    offline.Friends.push_back(entry);
    int claimed = 0, failed = 0;
    auto a = offline.InviteRewardClaimed.Add([&](FriendPtr) { ++claimed; });
    auto b = offline.InviteRewardClaimedError.Add([&] { ++failed; });
    offline.ClaimInviteReward(entry);
    offline.ClaimInviteReward(entry);
    EXPECT_EQ(claimed, 0);
    EXPECT_EQ(failed, 2);
    // The reward tag survives both failed claims, so the reward stays available for a claim the
    // backend can confirm.
    EXPECT_TRUE(FriendsList::DoesFriendHaveInviteReward(*entry));
}

TEST_F(FriendsListTest, AddingAsksTheBackendOnceAndReportsItsAnswer) {
    LoadFriends({Friend("FB", {}), Friend("I1", {"requester"})});
    std::vector<std::pair<std::string, bool>> added;
    std::vector<std::optional<services::PlayFabErrorCode>> errors;
    int accepted = 0;
    auto a = friends->FriendAdded.Add([&](FriendPtr f, bool updated) { added.emplace_back(f->PlayFabId, updated); });
    auto e = friends->FriendAddedError.Add([&](auto code) { errors.push_back(code); });
    auto i = friends->InvitationAccepted.Add([&](FriendPtr) { ++accepted; });

    // A new player: one cloud call however often asked.
    auto newcomer = std::make_shared<FriendData>(Friend("N1", {}));
    friends->AddFriend(newcomer);
    // The repeat comes while the first addition is unanswered and is dropped.
    friends->AddFriend(newcomer);
    ASSERT_EQ(backend->additions.size(), 1u);
    EXPECT_EQ(backend->additions[0].playerId, backend->ownId);
    EXPECT_EQ(backend->additions[0].friendId, "N1");
    backend->TakeAddition().answer(AddAnswer(true, std::nullopt, {"invite_reward"}));
    EXPECT_EQ(newcomer->Tags, std::vector<std::string>{"invite_reward"});
    EXPECT_EQ(friends->Friends.back(), newcomer);
    EXPECT_EQ(analytics.recorder.events.back(), "friend_added{id=N1}");

    // A Facebook-only friend already listed: the same entry, updated.
    friends->AddFriend(friends->Friends.front());
    backend->TakeAddition().answer(AddAnswer(true, std::nullopt, {"accepted"}));
    // The flag tells a new row from a changed one: N1 was appended, so it is false, while FB was
    // already listed and only received tags, so it is true.
    EXPECT_EQ(added, (std::vector<std::pair<std::string, bool>>{{"N1", false}, {"FB", true}}));

    // An invitation is accepted instead.
    FriendPtr invitation;
    ASSERT_TRUE(friends->TryGetInvitationFriend("I1", invitation));
    // A fresh object without tags is passed on purpose: the pending invitation has to be found by
    // id, not by pointer or by the argument's tags.
    friends->AddFriend(std::make_shared<FriendData>(Friend("I1", {})));
    EXPECT_TRUE(backend->additions.empty());
    backend->AnswerTags(true);
    EXPECT_EQ(accepted, 1);

    // Refusals and transport failures.
    friends->AddFriend(std::make_shared<FriendData>(Friend("N2", {})));
    // A call that went through but carries an error code passes that code on. An unsuccessful
    // answer and a transport error both arrive as an empty optional, so handlers must check for a
    // value before reading it.
    backend->TakeAddition().answer(AddAnswer(true, services::PlayFabErrorCode(1183)));
    friends->AddFriend(std::make_shared<FriendData>(Friend("N3", {})));
    backend->TakeAddition().answer(AddAnswer(false, std::nullopt));
    friends->AddFriend(std::make_shared<FriendData>(Friend("N4", {})));
    backend->TakeAddition().error();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], services::PlayFabErrorCode(1183));
    EXPECT_FALSE(errors[1].has_value());
    EXPECT_FALSE(errors[2].has_value());
    FriendPtr none;
    EXPECT_FALSE(friends->TryGetFriend("N2", none));
    EXPECT_EQ(none, nullptr);
    // The guard is released: a second try goes out again.
    friends->AddFriend(std::make_shared<FriendData>(Friend("N4", {})));
    EXPECT_EQ(backend->additions.size(), 1u);
}

TEST_F(FriendsListTest, ARestoredFriendGetsRestoredOnlyOnce) {
    LoadFriends({Friend("R1", {"removed"})});
    FriendPtr entry = friends->RemovedFriends.front();
    friends->AddFriend(entry);
    backend->AnswerTags(true);
    friends->RemoveFriend(entry);
    backend->AnswerTags(true);
    friends->AddFriend(entry);
    // Read before the answer, while the edit is still queued. The tags went from {"removed"} to
    // {"restored"}, then {"restored", "removed"}, and adding again only strips "removed" instead
    // of appending a second "restored".
    EXPECT_EQ(backend->tagEdits[0].tags, std::vector<std::string>{"restored"});
    backend->AnswerTags(true);
    EXPECT_EQ(entry->Tags, std::vector<std::string>{"restored"});
    EXPECT_EQ(friends->Friends, std::vector<FriendPtr>{entry});
}

TEST_F(FriendsListTest, ProfileLookups) {
    LoadFriends({Friend("F1", {}), Friend("R1", {"removed"})});
    std::vector<std::string> loaded;
    std::vector<bool> errors;
    auto a = friends->PlayerProfileLoaded.Add([&](FriendPtr f) { loaded.push_back(f->PlayFabId); });
    auto b = friends->PlayerProfileLoadedError.Add([&](bool wrong) { errors.push_back(wrong); });

    // R1 sits among the removed friends, so the local search covers that list too.
    friends->LoadPlayerProfile("R1");  // held: answered at once
    EXPECT_EQ(loaded, std::vector<std::string>{"R1"});
    EXPECT_TRUE(backend->lookups.empty());

    friends->LoadPlayerProfile("P1");
    // Asking again for an id whose lookup is still unanswered adds no second request.
    friends->LoadPlayerProfile("P1");
    ASSERT_EQ(backend->lookups.size(), 1u);
    EXPECT_EQ(backend->lookups[0].ignoreCodes,
              (std::vector<services::PlayFabErrorCode>{services::PlayFabErrorCode(1000), services::PlayFabErrorCode(1033),
                                                      services::PlayFabErrorCode(1001)}));
    FriendData profile = Friend("P1", {"stale"}, "Pat");
    profile.Level = 7;
    backend->TakeLookup().found(profile);
    EXPECT_EQ(loaded.back(), "P1");

    friends->LoadPlayerProfile("P2");
    backend->TakeLookup().found(FriendData{});  // no profile
    friends->LoadPlayerProfile("P3");
    backend->TakeLookup().wrongId();
    friends->LoadPlayerProfile("P4");
    backend->TakeLookup().error();
    // True means the id leads to no player, either through an empty profile (P2) or a wrong-id
    // answer (P3). False means the lookup itself failed (P4) and says nothing about the id.
    EXPECT_EQ(errors, (std::vector<bool>{true, true, false}));
}

TEST_F(FriendsListTest, IdsAreNormalisedAndChecked) {
    EXPECT_EQ(FriendsList::NormalizePlayfabId("  ab12cd \t"), "AB12CD");
    // Blank input normalises to an empty id, which the validity check then rejects.
    EXPECT_EQ(FriendsList::NormalizePlayfabId("   "), "");
    for (const char* good : {"AB12CD34EF56AB78", "A"}) EXPECT_TRUE(FriendsList::IsValidPlayfabId(good)) << good;
    // Lower case is refused, so typed ids have to be normalised before they are checked. The last
    // entry has 33 characters and fails on length alone, as its letters and digits are all
    // allowed.
    for (const char* bad : {"", "ab12", "AB 12", "AB12&x=1", "../AB", "A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5D6E"})
        EXPECT_FALSE(FriendsList::IsValidPlayfabId(bad)) << bad;
}

}  // namespace
}  // namespace socialtest
