#include "core/config/DaubersConfig.h"

#include "core/config/ITagConfigProvider.h"

namespace {
// The record as the tag holds it.
struct DaubersRecord {
    std::vector<DauberConfig> Daubers;
};
BINGO_JSON_RECORD(DaubersRecord, Daubers)
}  // namespace

void DaubersConfig::Initialize(const ITagConfigProvider& provider) {
    Daubers = provider.GetRequiredObjectByTag<DaubersRecord>("daubers").Daubers;
}
