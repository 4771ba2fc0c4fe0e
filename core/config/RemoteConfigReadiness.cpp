#include "core/config/RemoteConfigReadiness.h"

namespace {

// Constant-initialised, so a registration made while other files are initialised is never lost.
bool (*registered)() = nullptr;

}  // namespace

void RemoteConfigReadiness::Register(bool (*ready)()) {
    registered = ready;
}

bool RemoteConfigReadiness::IsReady() {
    return registered && registered();
}
