/*
 * Passes calls to the Android bridge, takes in its later answers, and opens store pages and
 * prepared mails as addresses. Outgoing calls go through CallBridge, which turns a standard
 * exception into a report and a fallback value. The install referrer does not come back from its
 * call: it arrives as a named message, is stored in state shared by the whole process, and is then
 * announced through InstallReferrerFetched. Store pages and mails take their targets from
 * configuration tags and hand the finished address to OpenURL.
 */
#include "core/ZizoBridge.h"

#include <exception>
#include <functional>

#include "analytics/Analytic.h"
#include "backend/PlayFabManager.h"
#include "core/Logger.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/Configuration.h"
#include "engine/Application.h"
#include "engine/runtime/Url.h"
#include "engine/storage/FileSystem.h"
#include "monetization/GameLogicAdapter.h"
#include "player/Player.h"
#include "services/android/AndroidPlatform.h"
#include "social/InstallReferrerHandler.h"

namespace {

// One call of the bridge class; a failure is reported and answers the fallback.
template <class T>
T CallBridge(const char* method, T fallback, const std::function<T()>& call) {
    // Only exceptions derived from std::exception are answered with the fallback; anything else
    // thrown passes on to the caller.
    try {
        return call();
    } catch (const std::exception& e) {
        // The exception pointer has to be taken inside the handler, because std::current_exception
        // is null once the handler has ended.
        Analytic::SendError(std::string("error_zizo_bridge_function_call_") + method, std::current_exception());
        Logger::LogError(e.what(), LoggerGroups::UNGROUPED);
        return fallback;
    }
}

void CallBridge(const char* method, const std::function<void()>& call) {
    // A call without a result borrows the reporting of the template by returning a dummy bool. The
    // type is spelled out because T cannot be deduced from a lambda through std::function.
    CallBridge<bool>(method, false, [&call] {
        call();
        return true;
    });
}

}  // namespace

engine::Event<>& ZizoBridge::InstallReferrerFetched() {
    // Created on first use, so code may subscribe before the bridge object exists; every caller
    // gets the same event.
    static engine::Event<> event;
    return event;
}

void ZizoBridge::Awake() {
    BaseSingleton::Awake();
    // The Android side answers by name, with the answer as the message's text.
    RegisterMessage("OnReferrerFetched", [this](const std::optional<std::string>& text) {
        OnReferrerFetched(text.value_or(std::string()));
    });
    RegisterMessage("OnReferrerEmpty", [this](const std::optional<std::string>& text) {
        OnReferrerEmpty(text.value_or(std::string()));
    });
}

void ZizoBridge::UniqueSetUp() {
    Initialize();
    if (!InstallReferrerHandler::WasInstallReferrerChecked()) GetInstallReferrer();
}

void ZizoBridge::Initialize() {
    androidJavaClass = true;
    CallBridge("Init", [] { services::AndroidPlatform::Instance().BridgeInit(); });
}

void ZizoBridge::GetInstallReferrer() {
    androidJavaClass = true;
    CallBridge("GetInstallReferrer", [] { services::AndroidPlatform::Instance().BridgeGetInstallReferrer(); });
}

bool ZizoBridge::IsAppInstalled(const std::string& packId) {
    androidJavaClass = true;
    // False means either that the app is not installed or that the call failed; the caller cannot
    // tell the two apart.
    return CallBridge<bool>("IsAppInstalled", false,
                            [&packId] { return services::AndroidPlatform::Instance().BridgeIsAppInstalled(packId) > 0; });
}

std::string ZizoBridge::GetLocale() {
    androidJavaClass = true;
    return CallBridge<std::string>("GetLocale", std::string(),
                                   [] { return services::AndroidPlatform::Instance().BridgeGetLocale(); });
}

void ZizoBridge::OnReferrerFetched(const std::string& text) {
    // The flag and the text are set before the event is raised, so that listeners reading them
    // from their handlers see the new answer.
    isReferrerFetched = true;
    referrerString = text;
    InstallReferrerFetched().Invoke();
}

void ZizoBridge::OnReferrerEmpty(const std::string&) {
    // Fetched here means answered: the flag becomes true without a referrer too, and the absent
    // text tells the two cases apart. The message's own text is ignored.
    isReferrerFetched = true;
    referrerString.reset();
    InstallReferrerFetched().Invoke();
}

void ZizoBridge::ResetForTests() {
    isReferrerFetched = false;
    referrerString.reset();
    androidJavaClass = false;
    // Listeners are dropped as well, since the event lives as long as the process and would carry
    // them over into the next test.
    InstallReferrerFetched().Clear();
}

// ----- store pages -----

namespace {
// The tag is the prefix followed by the app's own bundle id, so "android_rate_" with
// "com.example.app" looks up "android_rate_com.example.app". If the tag is absent or its address
// is empty, nothing opens.
void OpenStoreTag(const ITagConfigProvider& provider, const std::string& prefix) {
    std::string url;
    if (provider.TryGetObjectByTag(prefix + Configuration::Instance().bundleIdentifier, url) && !url.empty())
        engine::Application::OpenURL(url);
}
}  // namespace

void StoreOpenningUtility::OpenRatePage(const ITagConfigProvider& tagConfigProvider) {
    OpenStoreTag(tagConfigProvider, "android_rate_");
}

void StoreOpenningUtility::OpenUpdatePage(const ITagConfigProvider& tagConfigProvider) {
    OpenStoreTag(tagConfigProvider, "android_update_");
}

// ----- mails -----

std::string EMail::EscapeUrl(const std::string& text) {
    // Form encoding writes a space as a plus, but a mailto address takes a plus literally, so each
    // one is rewritten as "%20". A plus meant as text must therefore already be percent-escaped at
    // this point.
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

std::string EMail::SupportAddress() {
    const Configuration& configuration = Configuration::Instance();
    std::string address;
    // The tag for this bundle id wins over the support address of the settings record. The
    // record's address is used when the resources manager or its provider is not there yet, or
    // when the tag is absent or empty.
    if (BingoResourcesManager* tags = BingoResourcesManager::Instance();
        tags && tags->Provider() && tags->TryGetObjectByTag("mail_" + configuration.bundleIdentifier, address) &&
        !address.empty())
        return address;
    return configuration.supportMail;
}

namespace {
std::string Link(const std::string& address, const std::string& subject, const std::string& body) {
    // Subject and body are escaped separately, before they are joined, so an ampersand or a line
    // break inside them cannot end a field. The address goes in as it stands.
    return "mailto:" + address + "?subject=" + EMail::EscapeUrl(subject) + "&body=" + EMail::EscapeUrl(body);
}
// The settings record was read: a record of initial values has no bundle id.
bool HasConfiguration() {
    return !Configuration::Instance().bundleIdentifier.empty();
}
}  // namespace

std::string EMail::MailLink(const std::string& source, const std::string& smallUserInformation) {
    const Configuration& configuration = Configuration::Instance();
    std::string subject = "Support " + configuration.applicationNameForDialogs;
    // When the free space cannot be read, the mail shows 0MB, the same as for a full disk.
    std::int64_t freeSpace =
        engine::FileSystem::FreeSpaceMB(engine::Application::persistentDataPath()).value_or(0);
    std::string body;
    body += "Support form type:" + source + "\n";
    body += "Application:" + configuration.applicationNameForDialogs + " " + configuration.bundleIdentifier + " " +
            configuration.applicationVersion + "\n";
    body += "operatingSystem:" + engine::SystemInfo::State().operatingSystem + "\n";
    body += "Available disk space:" + std::to_string(freeSpace) + "MB\n";
    body += smallUserInformation + "\n";
    // The user's own text belongs under the dashes, so these lines must stay last in the body.
    body += "Please type below the line\n";
    body += "--------------------------\n";
    body += "\n";
    return Link(SupportAddress(), subject, body);
}

std::string EMail::DeleteAccountMailLink() {
    const Configuration& configuration = Configuration::Instance();
    std::string id;
    // The backend and the player may both be absent: the id or the name is then left empty and the
    // mail is still composed.
    if (PlayFabManager* backend = PlayFabManager::Instance()) id = backend->PlayFabId();
    std::string name;
    if (Player* player = Player::Instance(); player && player->HasData())
        name = player->PersonalData().CurrentName().value_or(std::string());
    const auto& sources = GameLogicAdapter::Sources();
    // The title id comes from a callback that may be unset, and calling an empty one would throw.
    std::string titleId = sources.titleId ? sources.titleId() : std::string();
    std::string link = sources.consoleBaseUrl + "/en-us/r/t/" + titleId + "/players/" + id + "/data";
    std::string subject = "Delete Account " + configuration.applicationNameForDialogs + " PlayFabId: " + id;
    std::string body = "Please delete my account number " + id + " in " + configuration.applicationNameForDialogs +
                       ".\nPlayFabUserURL: " + link + ".\n\nThank you,\n" + name + ".";
    return Link(SupportAddress(), subject, body);
}

void EMail::Mail(const std::string& source, const std::string& smallUserInformation) {
    // The check is made here and not in MailLink, which would build a link with blank application
    // fields from an unread record.
    if (!HasConfiguration()) return;
    engine::Application::OpenURL(MailLink(source, smallUserInformation));
}

void EMail::DeleteAccountMail() {
    if (!HasConfiguration()) return;
    engine::Application::OpenURL(DeleteAccountMailLink());
}
