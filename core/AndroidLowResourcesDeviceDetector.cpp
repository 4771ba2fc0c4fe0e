/*
 * Sorts the device into Light or Full. GetMainApplicationMode tries the memory size, the
 * platform's low-RAM flag and the CPU text in turn, and the first sign of a weak device decides,
 * so the file is read only when the other two tests pass. The configured cores and the text are
 * both lower-cased, which makes the match ignore case.
 */
#include "core/AndroidLowResourcesDeviceDetector.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "core/AndroidUtility.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/runtime/Format.h"
#include "engine/storage/FileSystem.h"

namespace {

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char
    // parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

AndroidLowResourcesDeviceDetector::AndroidLowResourcesDeviceDetector(
    std::optional<std::vector<std::string>> cores) {
    if (!cores) return;
    weakCores.emplace();
    for (auto& core : *cores) weakCores->push_back(Lower(core));
}

ApplicationModes AndroidLowResourcesDeviceDetector::GetApplicationMode() const {
    return ApplicationModes(GetMainApplicationMode());
}

ApplicationMode AndroidLowResourcesDeviceDetector::GetMainApplicationMode() const {
    // The limit is inclusive: 1024 gives Light, 1025 goes on to the next test.
    if (engine::SystemInfo::State().systemMemorySize <= 1024) return ApplicationMode::Light;
    if (AndroidUtility::IsLowRamDevice()) return ApplicationMode::Light;
    if (IsWeakCpu()) return ApplicationMode::Light;
    return ApplicationMode::Full;
}

bool AndroidLowResourcesDeviceDetector::IsWeakCpu() const {
    if (!weakCores || weakCores->empty()) return false;
    // Through the file operations, which refuse what is not a regular file (the reason is logged).
    auto text = engine::FileSystem::ReadAllText(cpuInfoFilePath);
    // An unreadable file counts as no weak core, so the device can still be Full.
    if (!text) {
        engine::Debug::LogError(engine::Format("Failed to read CPU info file at {0} with exception {1}",
                                               cpuInfoFilePath, std::string("the file cannot be read")));
        return false;
    }
    return HasWeakCore(*text);
}

bool AndroidLowResourcesDeviceDetector::HasWeakCore(const std::string& cpuInfo) const {
    if (!weakCores || weakCores->empty() || cpuInfo.empty()) return false;
    std::istringstream lines(cpuInfo);
    std::string line;
    while (std::getline(lines, line, '\n')) {
        std::string lower = Lower(line);
        // A configured "0xD03" is kept as "0xd03" and matches the line "CPU part : 0xd03". The
        // search is by substring, so "0xd0" would match that line too.
        if (lower.find("cpu part") == std::string::npos) continue;
        // An empty identifier would name every processor.
        for (auto& core : *weakCores)
            if (!core.empty() && lower.find(core) != std::string::npos) return true;
    }
    return false;
}
