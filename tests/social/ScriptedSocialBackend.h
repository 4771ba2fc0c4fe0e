/*
 * Lets a social test decide when and how each backend call ends. An overridden request stores its
 * arguments and callbacks in a public list and returns; the test later removes the oldest entry
 * through an Answer or Take method and runs one of its callbacks. Order is kept within each list
 * but not between lists. Login data and the player's own id are plain members, read at the moment
 * of the call.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/Dto.h"
#include "backend/PlayFabManager.h"
#include "backend/PlayFabState.h"
#include "services/playfab/PlayFabModels.h"

namespace socialtest {

// A backend facade whose social calls wait until the test answers them, in the order they were
// made. Answers are given through the pending lists; nothing is answered by itself.
class ScriptedSocialBackend : public PlayFabManager {
public:
    struct TagEdit {
        std::string id;
        std::vector<std::string> tags;
        std::function<void(bool)> callback;
    };
    // The test chooses which of the three callbacks ends the lookup. The ignored codes are just
    // recorded for inspection and change nothing here.
    struct ProfileLookup {
        std::string id;
        std::function<void(const FriendData&)> found;
        std::function<void()> wrongId;
        std::function<void()> error;
        std::vector<services::PlayFabErrorCode> ignoreCodes;
    };
    // A failure can reach the caller in two ways: through answer with a false Result, or through
    // error, which carries no details.
    struct Addition {
        std::string playerId;
        std::string friendId;
        std::function<void(const AddFriendResponseDto&)> answer;
        std::function<void()> error;
    };
    struct Send {
        std::vector<std::string> friends;
        std::string itemId;
        std::string senderName;
        std::function<void()> done;
        std::function<void()> error;
    };

    std::string ownId = "OWN0000000000001";
    // While this is empty, GetLoginData returns null.
    std::optional<PlayFabLoginData> loginData;
    std::vector<std::function<void(std::optional<std::vector<FriendData>>)>> friendsRequests;
    std::vector<std::function<void(bool, const services::GetUserInventoryResult*)>> inventoryRequests;
    std::vector<TagEdit> tagEdits;
    std::vector<ProfileLookup> lookups;
    std::vector<Addition> additions;
    std::vector<Send> sends;

    PlayFabLoginData* GetLoginData() const override {
        // The pointer leads into loginData itself, so writes through it change this object, and
        // emptying loginData leaves it dangling. The cast is needed because the method is const
        // but returns a mutable pointer.
        return loginData ? const_cast<PlayFabLoginData*>(&*loginData) : nullptr;
    }
    std::string PlayFabId() const override { return ownId; }
    void GetFriendsList(std::function<void(std::optional<std::vector<FriendData>>)> callback) override {
        friendsRequests.push_back(std::move(callback));
    }
    void GetUserInventory(std::function<void(bool, const services::GetUserInventoryResult*)> callback) override {
        inventoryRequests.push_back(std::move(callback));
    }
    void SendGifts(const std::vector<std::string>& friends, const std::string& itemId, const std::string& senderName,
                   std::function<void()> callback, std::function<void()> errorCallback) override {
        // The braces fill Send by position. Both callbacks have the same type, so swapping them
        // here or in the struct would still compile.
        sends.push_back({friends, itemId, senderName, std::move(callback), std::move(errorCallback)});
    }
    void SetFriendTags(const std::string& playFabId, const std::vector<std::string>& tags,
                       std::function<void(bool)> callback) override {
        tagEdits.push_back({playFabId, tags, std::move(callback)});
    }
    void GetPlayerProfile(const std::string& playfabId, std::function<void(const FriendData&)> callback,
                          std::function<void()> wrongUserIdErrorCallback, std::function<void()> errorCallback,
                          std::vector<services::PlayFabErrorCode> ignoreCodes) override {
        lookups.push_back({playfabId, std::move(callback), std::move(wrongUserIdErrorCallback),
                           std::move(errorCallback), std::move(ignoreCodes)});
    }
    void AddFriend(const std::string& playerId, const std::string& friendId,
                   std::function<void(const AddFriendResponseDto&)> callback,
                   std::function<void()> errorCallback) override {
        additions.push_back({playerId, friendId, std::move(callback), std::move(errorCallback)});
    }

    // Answers the oldest friends request.
    void AnswerFriends(std::optional<std::vector<FriendData>> friends) {
        // The callback leaves the list before it runs, so it may issue another friends request
        // without disturbing the entry being answered.
        auto callback = Take(friendsRequests);
        callback(std::move(friends));
    }
    // An empty argument reports failure as false with a null pointer. Otherwise the pointer refers
    // to the argument, so a callback given a temporary must not keep it.
    void AnswerInventory(const std::optional<services::GetUserInventoryResult>& inventory) {
        auto callback = Take(inventoryRequests);
        callback(inventory.has_value(), inventory ? &*inventory : nullptr);
    }
    // The removed entry is a temporary that lives until its callback has returned.
    void AnswerTags(bool ok) { Take(tagEdits).callback(ok); }
    // This and the next two hand over the whole entry, so the test can check the arguments first
    // and then pick a callback.
    ProfileLookup TakeLookup() { return Take(lookups); }
    Addition TakeAddition() { return Take(additions); }
    Send TakeSend() { return Take(sends); }

    template <class T>
    static T Take(std::vector<T>& pending) {
        // Answering a call that was not made ends in an exception instead of undefined behaviour
        // from front on an empty vector.
        if (pending.empty()) throw std::logic_error("nothing pending");
        T first = std::move(pending.front());
        // The first entry is moved out before the erase, and the rest shift forward in order: with
        // A and B pending, A is returned and B is next.
        pending.erase(pending.begin());
        return first;
    }
};

// A missing name falls back to the id, so Friend("A", {}) is named A and a friend with an empty
// name has to be set up by hand.
inline FriendData Friend(const std::string& id, std::vector<std::string> tags, const std::string& name = "") {
    FriendData data;
    data.PlayFabId = id;
    data.Tags = std::move(tags);
    data.Name = name.empty() ? id : name;
    return data;
}

// Result and code are taken as given and not checked against each other, so a test can combine
// them freely.
inline AddFriendResponseDto AddAnswer(bool result, std::optional<services::PlayFabErrorCode> code,
                                      std::vector<std::string> tags = {}) {
    AddFriendResponseDto answer;
    answer.Result = result;
    answer.ErrorCode = code;
    answer.FriendTags = std::move(tags);
    return answer;
}

}  // namespace socialtest
