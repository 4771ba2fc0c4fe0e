/*
 * Drives a PlayFabManager on a client whose answers the tests script, and checks which id it
 * reports, when it announces a connection and how a server time gets back to the caller. With a
 * connected backend, WaitForIdle lets the client finish a call and the frame after it runs the
 * callback, so a test needs both steps before it looks at an answer. The last test drops the
 * manager and uses the client alone with two worlds in turn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "backend/PlayFabManager.h"
#include "core/Persistence.h"
#include "engine/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "services/playfab/PlayFabClient.h"
#include "support/WorldFixture.h"

namespace {

class PlayFabManagerTest : public WorldTest {
protected:
    void SetUp() override {
        // The persistence works on the fixture's own store, so a test can write a key into the
        // store and the manager reads it back.
        PersistenceManager::SetPersistence(std::make_unique<PreferenceStorePersistance>(store));
        playFab = engine::GameObject::Create("PlayFabManager")->AddComponent<PlayFabManager>();
        playFab->SetClient(client);
    }
    void TearDown() override {
        // Outstanding calls end first. The persistence is then removed while the store it was
        // built on still exists.
        client->WaitForIdle();
        PersistenceManager::SetPersistence(nullptr);
    }

    engine::PreferenceStore store;
    std::shared_ptr<services::PlayFabClient> client = std::make_shared<services::PlayFabClient>();
    PlayFabManager* playFab = nullptr;
};

TEST_F(PlayFabManagerTest, TheDisabledBackendIsNeverConnectedAndAnswersItsFallbacks) {
    world.Device().deviceUniqueIdentifier = "device-7";
    playFab->Initialize(20, nullptr, nullptr, PlayfabMode::Disabled);
    EXPECT_EQ(playFab->InitializationTimeout(), 20);
    EXPECT_FALSE(playFab->IsConnected());
    EXPECT_FALSE(playFab->TrySendChanges());
    EXPECT_EQ(playFab->PlayFabId(), "device-7");
    // A stored id wins over the device's: the same call gave "device-7" a line earlier.
    store.SetString("PlayFabIdKey", "ABC123");
    EXPECT_EQ(playFab->PlayFabId(), "ABC123");

    // The outer optional tells whether the callback ran, the inner one whether it brought a time.
    // Here it runs inside GetTime, without a frame, and brings none.
    std::optional<std::optional<engine::DateTime>> answer;
    playFab->GetTime([&](std::optional<engine::DateTime> time) { answer = time; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
    EXPECT_EQ(client->GetTimeCount(), 0u);
}

TEST_F(PlayFabManagerTest, EnabledWithoutAStoredIdTheIdIsEmpty) {
    playFab->Initialize(20, nullptr, nullptr, PlayfabMode::Enabled);
    EXPECT_EQ(playFab->PlayFabId(), "");
}

TEST_F(PlayFabManagerTest, ConnectedIsRaisedOnEveryNewConnection) {
    int connections = 0;
    auto listening = playFab->Connected.Add([&] { ++connections; });
    playFab->SetSessionConnected(true);
    // Only the change from false to true raises the event, so the sequence true, true, false, true
    // counts 2.
    playFab->SetSessionConnected(true);
    EXPECT_EQ(connections, 1);
    playFab->SetSessionConnected(false);
    EXPECT_FALSE(playFab->IsConnected());
    playFab->SetSessionConnected(true);
    EXPECT_EQ(connections, 2);
}

TEST_F(PlayFabManagerTest, TheServerTimeArrivesOnTheMainLoopOrNotAtAll) {
    playFab->SetSessionConnected(true);
    const engine::DateTime server(2030, 1, 1, 0, 0, 0, engine::DateTimeKind::Utc);
    client->SetServerClock([server] { return server; });
    std::optional<std::optional<engine::DateTime>> answer;
    playFab->GetTime([&](std::optional<engine::DateTime> time) { answer = time; });
    client->WaitForIdle();
    EXPECT_FALSE(answer.has_value());  // not before the main loop runs
    Frame();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, server);

    engine::LogCapture capture;
    // Without the reset the first answer would satisfy the check below even if the failed call
    // never answered.
    answer.reset();
    client->ScriptNextCall({.fail = true, .errorCode = 1001, .error = "busy", .api = "GetTime"});
    playFab->GetTime([&](std::optional<engine::DateTime> time) { answer = time; });
    client->WaitForIdle();
    Frame();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
    EXPECT_TRUE(capture.ContainsError("[PLAY_FAB] PlayFabError from GetTime code 1001 message busy"));
}

engine::WorldOptions ManualOptions() {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    return options;
}

TEST(PlayFabClientTest, AnAnswerAfterItsWorldIsGoneIsDropped) {
    auto client = std::make_shared<services::PlayFabClient>();
    bool answered = false;
    {
        engine::World world(ManualOptions());
        // The call is held so that its answer cannot come before the block ends and takes the
        // world with it. The step of the second world would run the callback if the answer had
        // passed over to it.
        client->ScriptNextCall({.hold = true, .api = "GetTime"});
        client->GetTime([&](const services::GetTimeResult&) { answered = true; }, nullptr);
    }
    client->WaitForIdle();
    engine::World next(ManualOptions());
    next.Step(0.1);
    EXPECT_FALSE(answered);
    EXPECT_EQ(client->GetTimeCount(), 1u);
}

}  // namespace
