/*
 * Covers two input and output services of the game: the audio manager with its stored switches,
 * and the back key event. The audio tests fill a preference store, create the manager and then
 * compare its switches, the store and the calls recorded by a fake sound backend. The back key
 * tests press Escape in different states of the game and count the events. Sound system,
 * preference store and input switch are static, so the fixtures install their own and undo what
 * would leak into later tests.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/AudioManager.h"
#include "core/InputManager.h"
#include "core/LoadingScreen.h"
#include "core/Persistence.h"
#include "engine/audio/Sound.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/Input.h"
#include "lobby/InputHelper.h"
#include "ScenesFixture.h"

namespace {

class AudioManagerTest : public WorldTest {
protected:
    AudioManagerTest() {
        engine::PreferenceStore::SetMain(&store);
        auto recording = std::make_unique<engine::RecordingSoundBackend>();
        // The raw pointer is taken before the move, because the sound system owns the backend
        // afterwards. It may be used only while that backend stays installed.
        recorder = recording.get();
        engine::SoundSystem::Get().SetBackend(std::move(recording));
        engine::SoundGroup click{"Click", 1, 8, {{"click", "Audio/click.wav", 0.05f, 1}}};
        engine::SoundGroup call{"B7", 1, 8, {{"B7", "Audio/ding.wav", 1.5f, 1}}};
        engine::SoundSystem::Get().AddGroup(click);
        engine::SoundSystem::Get().AddGroup(call);
        engine::SoundSystem::Get().AddPlaylist({"Lobby", true, {{"theme", "Audio/music.wav", 3, 1}}});
    }
    ~AudioManagerTest() override {
        AudioManager::ResetForTests();
        // The store is a member of this fixture, so the static pointer to it must be cleared
        // before it is destroyed.
        engine::PreferenceStore::SetMain(nullptr);
    }
    AudioManager* Make() {
        auto* manager = engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
        Frame();  // reads the switches before its first frame
        return manager;
    }
    int Effects() const {
        // Sounds and voices both arrive at the backend as "effect", so this counts the two
        // together.
        int n = 0;
        for (auto& c : recorder->calls) n += c.what == "effect";
        return n;
    }

    engine::PreferenceStore store;
    engine::RecordingSoundBackend* recorder = nullptr;
};

TEST_F(AudioManagerTest, SwitchesAreReadAsExactOnesAndStoredOnlyWhenTheyChange) {
    // The values must be in the store before Make, which creates the manager and lets it read
    // them.
    store.SetInt("Music", 2);  // anything but 1 is off
    store.SetInt("SFX", 1);
    store.SetInt("Voice", 0);
    AudioManager* audio = Make();
    EXPECT_FALSE(audio->Music());
    EXPECT_TRUE(audio->Sound());
    EXPECT_FALSE(audio->Voice());
    EXPECT_TRUE(audio->Rhymes());  // absent: on
    EXPECT_FLOAT_EQ(engine::SoundSystem::Get().PlaylistMasterVolume(), 0);

    audio->SetMusic(true);
    EXPECT_EQ(store.GetInt("Music"), 1);
    EXPECT_FLOAT_EQ(engine::SoundSystem::Get().PlaylistMasterVolume(), 1);
    // Puts a different value behind the manager's back. If the unchanged switch were stored again,
    // the 5 would turn into 1.
    store.SetInt("Music", 5);
    audio->SetMusic(true);  // the same value: nothing stored
    EXPECT_EQ(store.GetInt("Music"), 5);
    audio->SetRhymes(false);
    EXPECT_EQ(store.GetInt("Rhymes"), 0);
}

TEST_F(AudioManagerTest, SoundsAndVoicesFollowTheirOwnSwitches) {
    AudioManager::PlaySound("Click", 1);  // no manager: nothing
    EXPECT_EQ(Effects(), 0);
    AudioManager* audio = Make();
    AudioManager::PlaySound("Click", 0.5f);
    EXPECT_EQ(Effects(), 1);
    // The requested volume reaches the backend unchanged.
    EXPECT_FLOAT_EQ(recorder->calls.back().value, 0.5f);
    audio->SetSound(false);
    AudioManager::PlaySound("Click", 1);
    EXPECT_EQ(Effects(), 1);
    AudioManager::PlayVoice("B7");  // voices have their own switch
    EXPECT_EQ(Effects(), 2);
    audio->SetVoice(false);
    AudioManager::PlayVoice("B7");
    EXPECT_EQ(Effects(), 2);
    // The length comes from the sound's definition, 1.5 for "B7", and is answered even though
    // voices are switched off. An unknown name gives 0.
    EXPECT_FLOAT_EQ(AudioManager::GetSoundLength("B7"), 1.5f);
    EXPECT_FLOAT_EQ(AudioManager::GetSoundLength("Nothing"), 0);
}

TEST_F(AudioManagerTest, AnAdPauseIsNeverStoredAndResumeRestoresTheSwitchesFromBeforeTheFirstPause) {
    AudioManager* audio = Make();
    audio->SetMusic(false);
    AudioManager::PauseSound();
    // The second pause must not remember the switches again: they are already off by then, and the
    // resume would leave the sound off for good.
    AudioManager::PauseSound();
    EXPECT_TRUE(AudioManager::Paused());
    EXPECT_FALSE(audio->Sound());
    // The settings change the music during the pause: stored, and the resume restores the value
    // from before the pause.
    audio->SetMusic(true);
    EXPECT_EQ(store.GetInt("Music"), 1);
    AudioManager::ResumeSound();
    EXPECT_FALSE(AudioManager::Paused());
    EXPECT_FALSE(audio->Music());
    EXPECT_TRUE(audio->Sound());
    // The default of -1 comes back only if the key is absent, which tells "never written" from a
    // stored 0.
    EXPECT_EQ(store.GetInt("SFX", -1), -1);  // the pause stored nothing
    EXPECT_FLOAT_EQ(engine::SoundSystem::Get().PlaylistMasterVolume(), 0);
    AudioManager::ResumeSound();  // not paused: nothing
    EXPECT_TRUE(audio->Sound());
}

TEST_F(AudioManagerTest, ChangingThePlaylistFadesInToHalfVolume) {
    Make();
    AudioManager::ChangePlaylist("Lobby");
    EXPECT_EQ(engine::SoundSystem::Get().currentPlaylist(), "Lobby");
    // One second of game time is enough for the fade to reach its target.
    Frame(1.0);
    EXPECT_FLOAT_EQ(engine::SoundSystem::Get().PlaylistVolume(), 0.5f);
}

// The back key as the input manager reports it.
class BackKeyTest : public ScenesTest {
protected:
    BackKeyTest() {
        input = engine::GameObject::Create("InputManager")->AddComponent<InputManager>();
        clicked = input->EscapeButtonClicked.Add([this] { ++clicks; });
        Frame();
    }
    // Showing the wait view switches UI input off. Should a test end in that state, this turns it
    // on again for the next one.
    ~BackKeyTest() override { InputHelper::SwitchOn(); }
    void Press() {
        engine::Input::Source().PressKey(engine::KeyCode::Escape);
        Frame();
    }
    InputManager* input = nullptr;
    int clicks = 0;
    engine::Subscription clicked;
};

TEST_F(BackKeyTest, RaisedOnReleaseExceptWhileLoadingSwitchedOffOrBlocked) {
    Press();
    EXPECT_EQ(clicks, 1);
    // No key is pressed before this frame, so a release that was reported twice would show up
    // here.
    Frame();
    EXPECT_EQ(clicks, 1);  // once per release

    scenes->LoadScene("BingoLobby", false);
    // The load has been started but not settled, so the press falls into it. Settle then finishes
    // the load, so that the next press is blocked by its own cause alone.
    Press();
    EXPECT_EQ(clicks, 1);  // during a scene load
    Settle();

    input->SetEscapeButtonEnabled(false);  // the tutorial has it
    Press();
    EXPECT_EQ(clicks, 1);
    input->SetEscapeButtonEnabled(true);

    overlay->ShowWaitView("Purchase");  // UI input switched off
    Press();
    EXPECT_EQ(clicks, 1);
    overlay->HideWaitView();
    // The count goes from 1 to exactly 2: the blocks are lifted again, and the presses made during
    // them were dropped instead of being delivered late.
    Press();
    EXPECT_EQ(clicks, 2);
}

}  // namespace
