#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ITagConfigProvider;

// The support and delete-account mails, composed as "mailto:" links for the mail app. Nothing is
// composed before the built-in settings record has been read.
class EMail {
public:
    // What the delete-account mail names, from the subsystems above the base.
    struct Account {
        std::string playFabId;
        std::string playerName;
        std::string titleId;
        std::string consoleBaseUrl;
    };
    // Where the free disk space (MB) and the account come from; the launch registers them
    // (core/startup/BaseHooks.h). Without a source the value is 0 or empty.
    static void SetSources(std::function<std::int32_t()> freeDiskSpaceMB, std::function<Account()> account);

    // The support mail: the form type, the application, the system, the free disk space and the
    // player's small statistic.
    static void Mail(const std::string& source, const std::string& smallUserInformation);
    // Asks support to delete the player's backend account.
    static void DeleteAccountMail();

    // URL escaping with every "+" of the result turned into "%20".
    static std::string EscapeUrl(std::string_view text);
    // The tag "mail_" + the bundle id, else the built-in support address.
    static std::string SupportAddress(const ITagConfigProvider* tagConfigProvider);
    // The same with the game's tag configuration.
    static std::string SupportAddress();
    // The two mails' links (what Mail and DeleteAccountMail open).
    static std::string MailLink(const std::string& source, const std::string& smallUserInformation);
    static std::string DeleteAccountMailLink();
};

// Opens the store page to rate or to update the app; the addresses come from the tags
// "android_rate_" / "android_update_" followed by the bundle id. A missing provider or tag opens nothing.
class StoreOpenningUtility {
public:
    static void OpenRatePage(const ITagConfigProvider* tagConfigProvider);
    static void OpenUpdatePage(const ITagConfigProvider* tagConfigProvider);
    static void OpenRatePage(const ITagConfigProvider& tagConfigProvider) { OpenRatePage(&tagConfigProvider); }
    static void OpenUpdatePage(const ITagConfigProvider& tagConfigProvider) { OpenUpdatePage(&tagConfigProvider); }
};
