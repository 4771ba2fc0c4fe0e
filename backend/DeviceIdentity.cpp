/*
 * Settles the id of this installation and builds the device record around it. A lookup tries the
 * cached id, then the preferences, and only then generates an id and stores it. Both caches
 * remember the world serial they were filled under and refill when it differs.
 */
#include "backend/DeviceIdentity.h"

#include <cstdio>
#include <random>

#include "core/Persistence.h"
#include "engine/Application.h"
#include "engine/World.h"

namespace {
// The world the game runs in; the caches below hold for it alone.
std::uint64_t CurrentRun() {
    const engine::World* world = engine::World::CurrentOrNull();
    return world ? world->Serial() : 0;
}
}  // namespace

std::string DeviceIdentity::GetDeviceId() {
    // The stored run starts at 0, which CurrentRun also gives without a world, so the empty check
    // is what forces the first read.
    if (!deviceId.empty() && deviceIdRun == CurrentRun()) return deviceId;
    deviceIdRun = CurrentRun();
    std::string stored = PersistenceManager::GetString(PREFS_DEVICE_IDENTITY_KEY, "");
    if (stored.empty()) {
        deviceId = GenerateId();
        PersistenceManager::SetString(PREFS_DEVICE_IDENTITY_KEY, deviceId);
        PersistenceManager::Save();
    } else {
        deviceId = stored;
    }
    return deviceId;
}

std::string DeviceIdentity::GenerateId() {
    std::string androidId = GetAndroidId();
    // "000000" is what broken phones report; an id of zeros only is no better (the desktop reports
    // sixteen of them), and two installations would share one account.
    bool zeros = androidId.find_first_not_of('0') == std::string::npos;
    if (!androidId.empty() && androidId != "000000" && !zeros) return androidId;
    return NewGuid();
}

std::string DeviceIdentity::GetAndroidId() {
    return engine::SystemInfo::State().deviceUniqueIdentifier;
}

std::string DeviceIdentity::NewGuid() {
    std::random_device source;
    std::uint8_t bytes[16];
    for (auto& b : bytes) b = static_cast<std::uint8_t>(source());
    // Marks a version 4 GUID: byte 6 gets the high digit 4 and byte 8 the top bits 10, so 0xAB
    // becomes 0x4B and 0xFF becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    // Holds 32 hex digits, 4 hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

const Device& PlayFabDeviceUtility::Device() {
    if (!localDevice || localDeviceRun != CurrentRun()) {
        localDeviceRun = CurrentRun();
        const auto& system = engine::SystemInfo::State();
        // The leading :: picks the struct, because Device alone names this method here.
        localDevice = ::Device{DeviceIdentity::GetDeviceId(), system.deviceModel, system.operatingSystem};
    }
    return *localDevice;
}
