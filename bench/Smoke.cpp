/*
 * Chooses full or smoke figures from one cached environment lookup.
 */
#include "Smoke.h"

#include <cstdlib>
#include <cstring>

bool SmokeRun() {
    // Unset, empty or exactly "0" means a full run.
    static const bool smoke = [] {
        const char* value = std::getenv("BINGO_BENCH_SMOKE");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return smoke;
}

int FullOrSmoke(int full, int smoke) { return SmokeRun() ? smoke : full; }
