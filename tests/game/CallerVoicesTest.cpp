#include "RoundFixture.h"

#include <regex>

#include "engine/audio/Sound.h"

namespace round_test {
namespace {

using CallerVoices = RoundTest;

// With the game's own sound set-up, the caller speaks every ball of a round: each call plays that
// ball's own recording, and from the configured call on, a rhyme plays the ball's rhyme recording.
TEST_F(CallerVoices, EachCalledBallPlaysItsOwnSpokenRecording) {
    auto bank = engine::SoundBank::Load("Audio/SoundGroups");
    ASSERT_NE(bank, nullptr);
    engine::SoundSystem& sound = engine::SoundSystem::Get();
    sound.Load(*bank);
    auto recording = std::make_unique<engine::RecordingSoundBackend>();
    engine::RecordingSoundBackend* recorder = recording.get();
    sound.SetBackend(std::move(recording));
    Json rhymes = tags->Tags()["sounds_configuration"];
    rhymes["FirstBingoBallWithText"] = 3;
    rhymes["BallWithTextProbability"] = {1.0, 1.0, 1.0, 1.0, 1.0};
    SetTag("sounds_configuration", rhymes);

    OpenRoom();
    UseFixedRound({7, 42, 75, 18});
    StartRound(1, 0);
    std::vector<std::string> keys;
    auto asked = sound.PlayRequested.Add([&](std::string_view key, float) {
        if (std::regex_match(std::string(key), std::regex("[bingo][0-9]+(_text)?"))) keys.emplace_back(key);
    });
    const std::size_t before = recorder->calls.size();
    RunBalls(4);

    EXPECT_EQ(keys, (std::vector<std::string>{"b7", "n42", "o75_text", "i18_text"}));
    std::vector<std::string> voices;
    for (std::size_t i = before; i < recorder->calls.size(); ++i)
        if (recorder->calls[i].what == "effect" && recorder->calls[i].file.starts_with("Audio/Voices/"))
            voices.push_back(recorder->calls[i].file);
    EXPECT_EQ(voices, (std::vector<std::string>{"Audio/Voices/b7.wav", "Audio/Voices/n42.wav",
                                                "Audio/Voices/o75_text.wav", "Audio/Voices/i18_text.wav"}));
    // The voice switch silences the caller.
    audio->SetVoice(false);
    const std::size_t muted = recorder->calls.size();
    RunBalls(6);
    EXPECT_EQ(controller->CalledBallsCount(), 6);
    EXPECT_EQ(keys.size(), 4u);
    for (std::size_t i = muted; i < recorder->calls.size(); ++i)
        EXPECT_FALSE(recorder->calls[i].file.starts_with("Audio/Voices/")) << recorder->calls[i].file;
}

}  // namespace
}  // namespace round_test
