/*
 * Checks that the first component of a singleton type stays the reachable instance while later
 * copies remove themselves. The fixture registers a "Start" scene whose manager object holds one
 * template per type; a test requests that scene and then runs a frame, because the load is carried
 * out by the frame and not by the request. The counter setUps is shared by the audio type and the
 * tests to show how often set-up ran.
 */
#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {
int setUps = 0;

class AudioManager : public Singleton<AudioManager> {
protected:
    void UniqueAwake() override { ++setUps; }
};

class TimeManager : public Singleton<TimeManager> {};

class SingletonTest : public WorldTest {
protected:
    void SetUp() override {
        // The counter outlives a single test, so it is zeroed here or one test's set-ups would add
        // to the next one's.
        setUps = 0;
        world.RegisterScene("Start", [](World&) {
            GameObject::Create("SingletonManager")
                ->AddComponent<SingletonManager>(std::vector<SingletonTemplate>{
                    SingletonTemplate::Of<AudioManager>("AudioManager"),
                    SingletonTemplate::Of<TimeManager>("TimeManager"),
                });
        });
    }
};
}  // namespace

TEST_F(SingletonTest, FirstInstanceSurvivesAndRunsItsSetUpOnce) {
    world.LoadSceneAsync("Start");
    Frame();
    AudioManager* audio = AudioManager::Instance();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->gameObject().name(), "AudioManager");  // exactly the template's name
    EXPECT_EQ(setUps, 1);

    // Entering the start scene again: every Instance keeps pointing at the first object.
    world.LoadSceneAsync("Start");
    Frame();
    EXPECT_EQ(AudioManager::Instance(), audio);
    EXPECT_EQ(setUps, 1);
    std::size_t audioObjects = 0;
    // Instance() alone would not reveal a leftover duplicate, so the root objects with that name
    // are counted as well.
    for (auto& root : world.Roots())
        if (root->name() == "AudioManager") ++audioObjects;
    EXPECT_EQ(audioObjects, 1u);
}

TEST_F(SingletonTest, ASecondCopyDestroysItsOwnObject) {
    auto* first = GameObject::Create("A")->AddComponent<TimeManager>();
    auto* secondObject = GameObject::Create("B");
    auto* second = secondObject->AddComponent<TimeManager>();
    EXPECT_TRUE(first->IsUnique());
    EXPECT_FALSE(second->IsUnique());
    // The copy is marked destroyed as soon as it is added, yet the lookup by name waits for the
    // frame below.
    EXPECT_TRUE(secondObject->IsDestroyed());
    Frame();
    EXPECT_EQ(TimeManager::Instance(), first);
    EXPECT_EQ(world.FindObject("B"), nullptr);
}

TEST_F(SingletonTest, ManagerSkipsTemplatesWhoseTypeHasAnInstance) {
    auto* existing = GameObject::Create("Existing")->AddComponent<AudioManager>();
    world.LoadSceneAsync("Start");
    // The requested load runs inside Frame(), so marking the object now is still in time for it to
    // outlive the scene change.
    existing->gameObject().DontDestroyOnLoad();
    Frame();
    EXPECT_EQ(AudioManager::Instance(), existing);
    EXPECT_EQ(world.FindObject("AudioManager"), nullptr);
    EXPECT_NE(TimeManager::Instance(), nullptr);
}

TEST_F(SingletonTest, InstanceIsNullOnceTheObjectIsGone) {
    auto* manager = GameObject::Create("T")->AddComponent<TimeManager>();
    EXPECT_EQ(TimeManager::Instance(), manager);
    Destroy(&manager->gameObject());
    Frame();
    EXPECT_EQ(TimeManager::Instance(), nullptr);
    // Losing the instance frees the place: the next component added becomes the instance instead
    // of being treated as a copy.
    auto* again = GameObject::Create("T2")->AddComponent<TimeManager>();
    EXPECT_EQ(TimeManager::Instance(), again);
}
