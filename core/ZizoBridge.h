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
    void UniqueSetUp() override;

private:
    static inline bool isReferrerFetched = false;
    static inline std::optional<std::string> referrerString;
    static inline bool androidJavaClass = false;
};

// Opens the store page to rate or to update the app; the addresses come from the tags
// "android_rate_" / "android_update_" followed by the bundle id. A missing tag opens nothing.
class ITagConfigProvider;
class StoreOpenningUtility {
public:
    static void OpenRatePage(const ITagConfigProvider& tagConfigProvider);
    static void OpenUpdatePage(const ITagConfigProvider& tagConfigProvider);
};

// The support and delete-account mails, composed as "mailto:" links for the mail app.
class EMail {
public:
    static void Mail(const std::string& source, const std::string& smallUserInformation);
    static void DeleteAccountMail();
    // URL escaping with every "+" of the result turned into "%20".
    static std::string EscapeUrl(const std::string& text);
    // The support address: the tag "mail_" + the bundle id, else the built-in one.
    static std::string SupportAddress();
    // The two mails' texts (what Mail and DeleteAccountMail open).
    static std::string MailLink(const std::string& source, const std::string& smallUserInformation);
    static std::string DeleteAccountMailLink();
};
