#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/JSONDataSerializer.h"

// A device: this one, or another one the backend names (the account lock's holder, the last writer
// of the server data).
struct Device {
    std::string Id;
    std::string Model;
    std::string OS;
    friend bool operator==(const Device&, const Device&) = default;
};
BINGO_JSON_RECORD(Device, Id, Model, OS)

// The id of this installation: made once and kept in the preferences, so it changes only when they
// are wiped. A run is one world: a later world (a restart, possibly on other preferences) reads again.
class DeviceIdentity {
public:
    static constexpr const char* PREFS_DEVICE_IDENTITY_KEY = "DeviceIdentity";

    // Never empty after the first call; the preferences are read once per run.
    static std::string GetDeviceId();
    // The Android id when usable (neither empty nor "000000"), else a new GUID.
    static std::string GenerateId();
    // The platform's device id (the secure setting "android_id" on the phone).
    static std::string GetAndroidId();
    // A new random GUID, lower case, 8-4-4-4-12.
    static std::string NewGuid();

    static void ResetForTests() { deviceId.clear(); }

private:
    static inline std::string deviceId;
    static inline std::uint64_t deviceIdRun = 0;
};

class PlayFabDeviceUtility {
public:
    // This device, made on first use and kept for the run.
    static const ::Device& Device();
    static void ResetForTests() { localDevice.reset(); }

private:
    static inline std::optional<::Device> localDevice;
    static inline std::uint64_t localDeviceRun = 0;
};
