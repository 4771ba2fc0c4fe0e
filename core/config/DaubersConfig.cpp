/*
 * Fills the dauber catalogue from one record, passing each number, cost and level through a check
 * with the initial value of DauberConfig as its substitute, then replacing the old list in one
 * move.
 */
#include "core/config/DaubersConfig.h"

#include <string>

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"

namespace {
// The record as the tag holds it.
struct DaubersRecord {
    std::vector<DauberConfig> Daubers;
};
BINGO_JSON_RECORD(DaubersRecord, Daubers)
}  // namespace

void DaubersConfig::Initialize(const ITagConfigProvider& provider) {
    auto daubers = provider.GetRequiredObjectByTag<DaubersRecord>("daubers").Daubers;
    const DauberConfig defaults;
    for (std::size_t i = 0; i < daubers.size(); ++i) {
        // Path of the entry for the checks: the third dauber's cost is "daubers.Daubers[2].Cost".
        const std::string at = "daubers.Daubers[" + std::to_string(i) + "].";
        daubers[i].Number = ConfigCheck::AmountOr(at + "Number", daubers[i].Number, defaults.Number);
        daubers[i].Cost = ConfigCheck::AmountOr(at + "Cost", daubers[i].Cost, defaults.Cost);
        daubers[i].Level = ConfigCheck::AmountOr(at + "Level", daubers[i].Level, defaults.Level);
    }
    Daubers = std::move(daubers);
}
