#include "game/SoundsUtility.h"

#include "core/AudioManager.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/config/SoundConfiguration.h"

SoundsUtility::SoundsUtility(std::shared_ptr<const SoundConfiguration> config) : soundConfig(std::move(config)) {
    key.reserve(16);
}

void SoundsUtility::PlayNumberVoice(const BallData& ball, int calledBallsCount, int gameSpeed) {
    key.assign(ball.Name);
    key.append(ball.Number);
    AudioManager* audio = AudioManager::Instance();
    if (audio && audio->Rhymes() && soundConfig && calledBallsCount >= soundConfig->FirstBingoBallWithText) {
        const std::size_t index = static_cast<std::size_t>(gameSpeed - 1);
        const auto& chances = soundConfig->BallWithTextProbability;
        if (gameSpeed >= 1 && index < chances.size()) {
            if (MathUtility::GetRandomBool(chances[index])) key.append("_text");
        } else if (!missingSpeedLogged) {
            missingSpeedLogged = true;
            Logger::LogError("No rhyme chance for game speed " + std::to_string(gameSpeed), LoggerGroups::UNGROUPED);
        }
    }
    AudioManager::PlayVoice(key);
}

void SoundsUtility::PlayBingosLeftCountSound(int value) {
    if (value == 5)
        AudioManager::PlayVoice("FiveBingosLeft");
    else if (value == 10)
        AudioManager::PlayVoice("TenBingosLeft");
}

const char* SoundsUtility::BingoPlaceVoice(int place) {
    static const char* const voices[] = {"FirstPlaceBingo",   "SecondPlaceBingo", "ThirdPlaceBingo",
                                         "FourthPlaceBingo",  "FifthPlaceBingo",  "SixthPlaceBingo",
                                         "SeventhPlaceBingo", "EighthPlaceBingo", "NinethPlaceBingo",
                                         "TenthPlaceBingo"};
    if (place >= 1 && place <= 10) return voices[place - 1];
    return "Bingo";
}

const char* SoundsUtility::OthersGettingBingoSound(int value) {
    static const char* const sounds[] = {"OthersgettingBingo_7", "OthersgettingBingo_6", "OthersgettingBingo_5",
                                         "OthersgettingBingo_4", "OthersgettingBingo_3", "OthersgettingBingo_2",
                                         "OthersgettingBingo_1"};
    if (value >= 1 && value <= 7) return sounds[value - 1];
    return "OthersgettingBingo";
}

void SoundsUtility::PlayBingoPlaceSound(int place) {
    AudioManager::PlayVoice(BingoPlaceVoice(place));
}

void SoundsUtility::PlayOthersGettingBingoSound(int value) {
    AudioManager::PlaySound(OthersGettingBingoSound(value), 1.0f);
}
