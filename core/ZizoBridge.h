#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Singleton.h"
#include "engine/Event.h"

// The bridge to the app's own Android class "com.brastel.gamebridge.Bridge": initialised with the
// activity, asked once per installation for the Play install referrer (answered later through
// OnReferrerFetched / OnReferrerEmpty), asked whether another app is installed and for the device
// locale. A failed call is reported ("error_zizo_bridge_function_call_" + the method) and answers
// false or empty. Its state is the process's.
class ZizoBridge : public Singleton<ZizoBridge> {
public:
    static engine::Event<>& InstallReferrerFetched();
    static bool IsReferrerFetched() { return isReferrerFetched; }
    // The referrer text; nullopt when the answer was empty.
    static const std::optional<std::string>& ReferrerString() { return referrerString; }

    static void Initialize();
    static void GetInstallReferrer();
    static bool IsAppInstalled(const std::string& packId);
    static std::string GetLocale();
    // Always empty on this platform.
    static std::string GetStoreCountryCode() { return {}; }

    // The Android side's answers, sent by name to the bridge's object.
    void OnReferrerFetched(const std::string& referrerString);
    void OnReferrerEmpty(const std::string& referrerString);

    static void ResetForTests();

protected:
    void Awake() override;
    void UniqueAwake() override;

private:
    static inline bool isReferrerFetched = false;
    static inline std::optional<std::string> referrerString;
    static inline bool androidJavaClass = false;
};
