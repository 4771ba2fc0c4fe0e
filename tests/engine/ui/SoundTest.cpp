/*
 * Checks the sound system through a recording backend, so volumes, stops and music changes are
 * read from its list of calls. The fixture registers two groups and a looping playlist before each
 * test. Tests then start sounds or songs and pass time with Frame, which ends voices and carries
 * fades and songs forward.
 */
#include <gtest/gtest.h>

#include "engine/audio/Sound.h"
#include "support/WorldFixture.h"

namespace engine {
namespace {

class Sounds : public WorldTest {
protected:
    Sounds() {
        auto rec = std::make_unique<RecordingSoundBackend>();
        // Taken before the move, because rec is null afterwards; recorder only borrows the backend
        // and must not delete it.
        recorder = rec.get();
        sound().SetBackend(std::move(rec));
        SoundGroup click{"Click", 1, 2, {{"a", "Audio/click.wav", 0.5f, 1}}};
        sound().AddGroup(click);
        sound().AddGroup(
            {"Voice", 0.5f, 4, {{"one", "Audio/one.wav", 1.0f, 1}, {"two", "Audio/two.wav", 2.0f, 1}}});
        sound().AddPlaylist(
            {"Lobby", true, {{"theme", "Audio/music.wav", 3, 1}, {"second", "Audio/b.wav", 2, 1}}});
    }
    SoundSystem& sound() { return SoundSystem::Get(); }
    RecordingSoundBackend* recorder;
};

TEST_F(Sounds, GroupsPlayTheirVariationsAndVoicesEnd) {
    EXPECT_TRUE(sound().PlaySound("Voice", 0.5f, std::string("two")));
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].file, "Audio/two.wav");
    EXPECT_FLOAT_EQ(recorder->calls[0].value, 0.25f);  // the call's volume times the group's
    EXPECT_FLOAT_EQ(sound().GetVariationLength("Voice", "two"), 2.0f);
    EXPECT_FLOAT_EQ(sound().GetVariationLength("Voice", "three"), 0.0f);
    EXPECT_TRUE(sound().IsPlaying("Voice"));
    Frame(2.5);
    EXPECT_FALSE(sound().IsPlaying("Voice"));
    // A full group stops its oldest voice.
    sound().PlaySound("Click");
    sound().PlaySound("Click");
    sound().PlaySound("Click");
    EXPECT_EQ(sound().PlayingCount("Click"), 2);
    // The third Click finds both voices in use, so it records a stop and then its own start, which
    // leaves the stop last but one.
    EXPECT_EQ(recorder->calls[recorder->calls.size() - 2].what, "stop");
    sound().StopAllOfSound("Click");
    EXPECT_FALSE(sound().IsPlaying("Click"));
    EXPECT_FALSE(sound().PlaySound("Nothing"));
    // Paused, nothing new plays.
    sound().PauseMixer();
    EXPECT_FALSE(sound().PlaySound("Click"));
    sound().UnpauseMixer();
    EXPECT_EQ(recorder->calls.back().what, "resume");
}

TEST_F(Sounds, PlaylistsChangeAndFadeInRealTime) {
    ASSERT_TRUE(sound().ChangePlaylistByName("Lobby"));
    EXPECT_EQ(sound().currentSong(), "theme");
    sound().FadePlaylistToVolume(0, 1);
    world.SetTimeScale(0);
    Frame(0.5);
    EXPECT_NEAR(sound().PlaylistVolume(), 0.5f, 1e-4);
    Frame(0.5);
    EXPECT_FLOAT_EQ(sound().PlaylistVolume(), 0);
    // The master volume is the player's switch; fades leave it alone and it scales what they set.
    EXPECT_FLOAT_EQ(sound().PlaylistMasterVolume(), 1);
    // A fade of 0 seconds sets 0.5 at once. The backend then gets 0.5 * 0 = 0, and 0.5 * 1 = 0.5
    // once the master is back at 1.
    sound().FadePlaylistToVolume(0.5f, 0);
    sound().SetPlaylistMasterVolume(0);
    EXPECT_FLOAT_EQ(recorder->calls.back().value, 0);
    sound().SetPlaylistMasterVolume(1);
    EXPECT_FLOAT_EQ(recorder->calls.back().value, 0.5f);
    // The two half-second frames used 1 of the theme's 3 seconds despite time scale 0, so 2.5 more
    // passes its end.
    Frame(2.5);
    EXPECT_EQ(sound().currentSong(), "second");
    Frame(2.0);
    EXPECT_EQ(sound().currentSong(), "theme");  // the list loops
    sound().StopAllPlaylists();
    EXPECT_EQ(recorder->calls.back().what, "stop music");
    EXPECT_FALSE(sound().ChangePlaylistByName("Nope"));
}

}  // namespace
}  // namespace engine
