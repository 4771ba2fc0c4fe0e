#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/ApplicationModes.h"

// Decides at launch whether this phone is weak (Light) or not (Full): at most 1024 MB of memory,
// the platform's low-RAM flag, or a configured weak CPU core in "/proc/cpuinfo".
class AndroidLowResourcesDeviceDetector {
public:
    static constexpr const char* CPU_INFO_FILE_PATH = "/proc/cpuinfo";

    // Keeps the cores lower-cased; none given keeps none.
    explicit AndroidLowResourcesDeviceDetector(std::optional<std::vector<std::string>> cores);

    // A new record with the main mode below and every switch at its first value.
    ApplicationModes GetApplicationMode() const;
    ApplicationMode GetMainApplicationMode() const;

    // Whether the text holds a "cpu part" line naming a weak core (both sides lower-cased).
    bool HasWeakCore(const std::string& cpuInfo) const;
    // The file read for the weak-core test (tests point it elsewhere).
    std::string cpuInfoFilePath = CPU_INFO_FILE_PATH;

private:
    bool IsWeakCpu() const;

    std::optional<std::vector<std::string>> weakCores;
};
