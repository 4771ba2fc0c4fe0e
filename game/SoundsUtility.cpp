/*
 * Turns game events into audio keys and hands them to AudioManager. A ball's key is assembled in
 * one reused member string, while bingo events pick ready keys from fixed tables whose last entry
 * serves values out of range.
 */
#include "game/SoundsUtility.h"

#include "core/AudioManager.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/config/SoundConfiguration.h"

SoundsUtility::SoundsUtility(std::shared_ptr<const SoundConfiguration> config) : soundConfig(std::move(config)) {
    key.reserve(16);
}

// Name "B" and number "7" give "B7", or "B7_text" when the rhyme is drawn. A rhyme needs the
// setting switched on, a configuration and enough balls called.
void SoundsUtility::PlayNumberVoice(const BallData& ball, int calledBallsCount, int gameSpeed) {
    key.assign(ball.Name);
    key.append(ball.Number);
    AudioManager* audio = AudioManager::Instance();
    if (audio && audio->Rhymes() && soundConfig && calledBallsCount >= soundConfig->FirstBingoBallWithText) {
        const std::size_t index = static_cast<std::size_t>(gameSpeed - 1);
        const auto& chances = soundConfig->BallWithTextProbability;
        // Speeds count from 1, so speed 1 reads the first chance. A speed without an entry plays
        // the plain key and is logged once per object, not at every ball.
        if (gameSpeed >= 1 && index < chances.size()) {
            if (MathUtility::GetRandomBool(chances[index])) key.append("_text");
        } else if (!missingSpeedLogged) {
            missingSpeedLogged = true;
            Logger::LogError("No rhyme chance for game speed " + std::to_string(gameSpeed), LoggerGroups::UNGROUPED);
        }
    }
    AudioManager::PlayVoice(key);
}

// Counts other than 5 and 10 stay silent.
void SoundsUtility::PlayBingosLeftCountSound(int value) {
    static const std::string five = "FiveBingosLeft", ten = "TenBingosLeft";
    if (value == 5)
        AudioManager::PlayVoice(five);
    else if (value == 10)
        AudioManager::PlayVoice(ten);
}

// The keys are made once: a bingo of the round then plays its sound without building a text.
const std::string& SoundsUtility::BingoPlaceVoice(int place) {
    static const std::string voices[] = {"FirstPlaceBingo",   "SecondPlaceBingo", "ThirdPlaceBingo",
                                         "FourthPlaceBingo",  "FifthPlaceBingo",  "SixthPlaceBingo",
                                         "SeventhPlaceBingo", "EighthPlaceBingo", "NinethPlaceBingo",
                                         "TenthPlaceBingo",   "Bingo"};
    // Place 3 reads index 2; 0 or 11 falls to index 10, the general "Bingo".
    return voices[place >= 1 && place <= 10 ? place - 1 : 10];
}

const std::string& SoundsUtility::OthersGettingBingoSound(int value) {
    static const std::string sounds[] = {"OthersgettingBingo_7", "OthersgettingBingo_6", "OthersgettingBingo_5",
                                         "OthersgettingBingo_4", "OthersgettingBingo_3", "OthersgettingBingo_2",
                                         "OthersgettingBingo_1", "OthersgettingBingo"};
    // The suffix runs against the value: 1 picks "_7" and 7 picks "_1".
    return sounds[value >= 1 && value <= 7 ? value - 1 : 7];
}

void SoundsUtility::PlayBingoPlaceSound(int place) {
    AudioManager::PlayVoice(BingoPlaceVoice(place));
}

void SoundsUtility::PlayOthersGettingBingoSound(int value) {
    AudioManager::PlaySound(OthersGettingBingoSound(value), 1.0f);
}
