#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/CardData.h"

struct SoundConfiguration;

// Chooses a round's voices: each ball's call (now and then with its rhyme), the bingos left, the place
// of the player's bingo and the sound of other players' bingos. Everything plays through the audio
// manager, which mutes it by the player's switches.
class SoundsUtility {
public:
    explicit SoundsUtility(std::shared_ptr<const SoundConfiguration> soundConfig);

    // The ball's column letter and number ("b7"); with rhymes on, from call FirstBingoBallWithText on,
    // and when the game speed's chance comes up, the rhyme "b7_text". A speed the table has no entry
    // for means no rhyme (logged once).
    void PlayNumberVoice(const BallData& ball, int calledBallsCount, int gameSpeed);
    // "FiveBingosLeft" at 5, "TenBingosLeft" at 10, nothing otherwise.
    void PlayBingosLeftCountSound(int value);
    // "FirstPlaceBingo" .. "TenthPlaceBingo", else "Bingo".
    static void PlayBingoPlaceSound(int place);
    // "OthersgettingBingo_7" with 1 left .. "OthersgettingBingo_1" with 7 left, else "OthersgettingBingo".
    static void PlayOthersGettingBingoSound(int value);

    static const std::string& BingoPlaceVoice(int place);
    static const std::string& OthersGettingBingoSound(int value);

private:
    std::shared_ptr<const SoundConfiguration> soundConfig;
    bool missingSpeedLogged = false;
    std::string key;
};
