#include "core/config/FramesConfig.h"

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
    Server = std::move(record.Server);
    Frames = std::move(record.Frames);
}
