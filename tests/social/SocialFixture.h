#pragma once

#include <memory>

#include "backend/ManualTimeProvider.h"
#include "core/Persistence.h"
#include "engine/storage/PreferenceStore.h"
#include "social/FriendsList.h"
#include "support/RecordingAnalytic.h"
#include "support/WorldFixture.h"
#include "social/ScriptedSocialBackend.h"

namespace socialtest {

// Analytics handed straight to a recorder.
class RecordingHelper : public IAnalyticHelper {
public:
    testsupport::RecordingAnalytic recorder;
    void SendEvent(const std::string& name) override { recorder.SendEvent(name, nullptr); }
    void SendEvent(const std::string& name, const AnalyticParameters& parameters) override {
        recorder.SendEvent(name, &parameters);
    }
    void SendError(const std::string& name, std::exception_ptr e) override { recorder.SendError(name, e); }
};

// A scripted backend facade, a game clock at a fixed Unix time and a friends list over them.
class SocialTest : public WorldTest {
protected:
    static constexpr std::int64_t START = 1'800'000'000;
    static constexpr std::int64_t FRIENDS_INTERVAL = 60;

    void SetUp() override {
        PersistenceManager::SetPersistence(std::make_unique<PreferenceStorePersistance>(store));
        backend = engine::GameObject::Create("PlayFabManager")->AddComponent<ScriptedSocialBackend>();
        friends = std::make_unique<FriendsList>(*backend, clock, &analytics, FRIENDS_INTERVAL);
    }
    void TearDown() override { PersistenceManager::SetPersistence(nullptr); }

    void Connect() { backend->SetSessionConnected(true); }
    // One successful refresh of the friends list with the given entries.
    void LoadFriends(std::vector<FriendData> entries) {
        friends->UpdateFromServer();
        backend->AnswerFriends(std::move(entries));
    }

    engine::PreferenceStore store;
    ManualTimeProvider clock{engine::DateTime::FromUnixSeconds(START)};
    RecordingHelper analytics;
    ScriptedSocialBackend* backend = nullptr;
    std::unique_ptr<FriendsList> friends;
};

}  // namespace socialtest
