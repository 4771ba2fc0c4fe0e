/*
 * Fills the avatar frame catalogue from one record whose address, costs and levels are checked in
 * place first, with the initial FrameConfig values as substitutes for the amounts.
 */
#include "core/config/FramesConfig.h"

#include <string>

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"

namespace {
// The record as the tag holds it.
struct FramesRecord {
    std::string Server;
    std::vector<FrameConfig> Frames;
};
BINGO_JSON_RECORD(FramesRecord, Server, Frames)
}  // namespace

void FramesConfig::Initialize(const ITagConfigProvider& provider) {
    auto record = provider.GetRequiredObjectByTag<FramesRecord>("frames");
    record.Server = ConfigCheck::AddressOr("frames.Server", std::move(record.Server), "");
    const FrameConfig defaults;
    for (std::size_t i = 0; i < record.Frames.size(); ++i) {
        const std::string at = "frames.Frames[" + std::to_string(i) + "].";
        record.Frames[i].Cost = ConfigCheck::AmountOr(at + "Cost", record.Frames[i].Cost, defaults.Cost);
        record.Frames[i].Level = ConfigCheck::AmountOr(at + "Level", record.Frames[i].Level, defaults.Level);
    }
    // Stored only after the last check, so a throw above leaves the old address together with the
    // old frames, not a mix.
    Server = std::move(record.Server);
    Frames = std::move(record.Frames);
}
