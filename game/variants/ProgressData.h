#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CardData;

// The progress record of one card of a progress game: which daubed numbers move which track, and when
// the card has won.
class IProgressData {
public:
    virtual ~IProgressData() = default;

    // How many steps fill one track.
    virtual std::uint8_t StepsForProgress() const = 0;
    // The current value of each track.
    virtual const std::vector<std::uint8_t>& Progress() const = 0;
    // Records a daub of the number; true when it advanced a track, which progressIndex names (the
    // flight game puts the booster kind there instead).
    virtual bool DaubCell(std::uint8_t number, std::uint8_t& progressIndex) = 0;
    // Starts the card's round: the tracks at zero, the numbers that count picked.
    virtual void StartRound(const CardData& cardData) = 0;
    // The track to celebrate once the card has won.
    virtual int GetBingoProgressIndex() = 0;
    // The card has won by its own data.
    virtual bool IsBingo() const = 0;
    // The card has won given that many full tracks.
    virtual bool IsBingo(int progressCount) const = 0;
    virtual void Clear() = 0;
};

using ProgressDataPtr = std::shared_ptr<IProgressData>;

namespace progress_detail {
// The card's numbers column by column (column 0 rows 0 to 4, then column 1, ...).
std::vector<std::uint8_t> NumbersByColumns(const CardData& card);
// The first track whose value reaches steps, else 0.
int FirstFullTrack(const std::vector<std::uint8_t>& progress, std::uint8_t steps);
// How many tracks reach steps.
int FullTracks(const std::vector<std::uint8_t>& progress, std::uint8_t steps);
}  // namespace progress_detail
