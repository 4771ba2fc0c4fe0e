/*
 * Composes support and account-deletion mails as links and opens store pages, all driven by the
 * Configuration record and by tags. Mail and DeleteAccountMail check that the record was read,
 * build their link and hand it to the application to open. Values owned by other subsystems arrive
 * through callbacks held in one static Sources object, which SetSources fills and the link
 * builders call at the moment of composing. The recipient and the store addresses are looked up by
 * tag names ending in the bundle id.
 */
#include "core/EMail.h"

#include <cstdint>
#include <utility>

#include "core/Logger.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/ConfigChecks.h"
#include "core/config/Configuration.h"
#include "core/config/ITagConfigProvider.h"
#include "engine/Application.h"
#include "engine/runtime/Url.h"

namespace {

struct Sources {
    std::function<std::int32_t()> freeDiskSpaceMB;
    std::function<EMail::Account()> account;
};

Sources& RegisteredSources() {
    static Sources sources;
    return sources;
}

// A text tag; a tag of another shape is logged and counts as missing.
std::string StringTag(const ITagConfigProvider* provider, const std::string& key) {
    // A null provider, an absent tag and a null tag all give an empty text silently; only a value
    // of the wrong type is logged. Callers therefore treat empty as "not configured".
    if (!provider) return {};
    const Json* tag = provider->FindTag(key);
    if (!tag || tag->is_null()) return {};
    if (!tag->is_string()) {
        Logger::LogError("The tag " + key + " is not a text", LoggerGroups::UNGROUPED);
        return {};
    }
    return tag->get<std::string>();
}

// A store page is the store's own link or an https one.
void OpenStoreTag(const ITagConfigProvider* provider, const std::string& prefix) {
    const std::string tag = prefix + Configuration::Instance().bundleIdentifier;
    std::string url = StringTag(provider, tag);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Any other address goes through AddressOr with an empty fallback, and an empty result opens
    // nothing.
    if (url.rfind("market://", 0) != 0) url = ConfigCheck::AddressOr(tag, std::move(url), "");
    if (!url.empty()) engine::Application::OpenURL(url);
}

std::string Link(const std::string& address, const std::string& subject, const std::string& body) {
    // Subject and body are escaped separately, so an "&", "=" or line break inside them cannot be
    // read as part of the link's own syntax.
    return "mailto:" + address + "?subject=" + EMail::EscapeUrl(subject) + "&body=" + EMail::EscapeUrl(body);
}

// The settings record was read: a record of initial values has no bundle id.
bool HasConfiguration() {
    return !Configuration::Instance().bundleIdentifier.empty();
}

}  // namespace

// ----- store pages -----

void StoreOpenningUtility::OpenRatePage(const ITagConfigProvider* tagConfigProvider) {
    OpenStoreTag(tagConfigProvider, "android_rate_");
}

void StoreOpenningUtility::OpenUpdatePage(const ITagConfigProvider* tagConfigProvider) {
    OpenStoreTag(tagConfigProvider, "android_update_");
}

// ----- mails -----

std::string EMail::EscapeUrl(std::string_view text) {
    // The engine's form escaping writes a space as "+" and a real plus as "%2b", so each "+" left
    // in the result stands for a space. "a b+c" becomes "a+b%2bc" and then "a%20b%2bc". Replacing
    // pluses before escaping would lose that distinction.
    std::string escaped = engine::WwwEscapeUrl(text);
    std::string out;
    out.reserve(escaped.size());
    for (char c : escaped) {
        if (c == '+')
            out += "%20";
        else
            out += c;
    }
    return out;
}

std::string EMail::SupportAddress(const ITagConfigProvider* tagConfigProvider) {
    const Configuration& configuration = Configuration::Instance();
    std::string address = StringTag(tagConfigProvider, "mail_" + configuration.bundleIdentifier);
    // An empty tag text counts as missing too, so a blank entry in the configuration cannot leave
    // the mail without the built-in recipient.
    return address.empty() ? configuration.supportMail : address;
}

std::string EMail::SupportAddress() {
    BingoResourcesManager* tags = BingoResourcesManager::Instance();
    // Until the manager exists and has a provider, null is passed on, which makes the lookup come
    // back empty and selects the built-in address.
    return SupportAddress(tags && tags->Provider() ? tags : nullptr);
}

void EMail::SetSources(std::function<std::int32_t()> freeDiskSpaceMB, std::function<Account()> account) {
    RegisteredSources() = {std::move(freeDiskSpaceMB), std::move(account)};
}

std::string EMail::MailLink(const std::string& source, const std::string& smallUserInformation) {
    const Configuration& configuration = Configuration::Instance();
    std::string subject = "Support " + configuration.applicationNameForDialogs;
    const auto& freeSpace = RegisteredSources().freeDiskSpaceMB;
    std::string body;
    body += "Support form type:" + source + "\n";
    body += "Application:" + configuration.applicationNameForDialogs + " " + configuration.bundleIdentifier + " " +
            configuration.applicationVersion + "\n";
    body += "operatingSystem:" + engine::SystemInfo::State().operatingSystem + "\n";
    // The callback is tested first because calling an empty std::function throws; a missing source
    // must not stop the player from writing to support.
    body += "Available disk space:" + std::to_string(freeSpace ? freeSpace() : 0) + "MB\n";
    body += smallUserInformation + "\n";
    body += "Please type below the line\n";
    body += "--------------------------\n";
    body += "\n";
    return Link(SupportAddress(), subject, body);
}

std::string EMail::DeleteAccountMailLink() {
    const Configuration& configuration = Configuration::Instance();
    const auto& source = RegisteredSources().account;
    // The account is fetched once, so the subject, the body and the console link all name the same
    // player. Without a source its fields are empty and the mail is still composed.
    const Account account = source ? source() : Account{};
    const std::string& id = account.playFabId;
    const std::string& name = account.playerName;
    std::string link = account.consoleBaseUrl + "/en-us/r/t/" + account.titleId + "/players/" + id + "/data";
    std::string subject = "Delete Account " + configuration.applicationNameForDialogs + " PlayFabId: " + id;
    std::string body = "Please delete my account number " + id + " in " + configuration.applicationNameForDialogs +
                       ".\nPlayFabUserURL: " + link + ".\n\nThank you,\n" + name + ".";
    return Link(SupportAddress(), subject, body);
}

void EMail::Mail(const std::string& source, const std::string& smallUserInformation) {
    // The guard sits in the opening methods; MailLink and DeleteAccountMailLink compose from
    // whatever the record holds at the time.
    if (!HasConfiguration()) return;
    engine::Application::OpenURL(MailLink(source, smallUserInformation));
}

void EMail::DeleteAccountMail() {
    if (!HasConfiguration()) return;
    engine::Application::OpenURL(DeleteAccountMailLink());
}
