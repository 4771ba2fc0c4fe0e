#include "core/DaubersConfig.h"

#include "core/ITagConfigProvider.h"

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
