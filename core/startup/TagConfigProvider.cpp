/*
 * Supplies the game's tags, a JSON object looked up by key, and refreshes them through Firebase.
 * Construction picks the cached file of an earlier download or the built-in resource, so there are
 * tags before any network work. LoadConfig then fetches, activates and chooses a candidate; if its
 * file name differs from the last one, a queued routine downloads, checks, saves and swaps in the
 * new tags. The isLoading flag spans that path and keeps a second LoadConfig out. Firebase's
 * callbacks go through Dispatcher before they touch the provider.
 */
#include "core/config/TagConfigProvider.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "analytics/FirebaseAnalytic.h"
#include "content/DownloadManager.h"
#include "core/Reporting.h"
#include "core/config/ConfigChecks.h"
#include "core/config/Configuration.h"
#include "core/Dispatcher.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "core/UpdateUtilities.h"
#include "engine/Debug.h"
#include "engine/archive/ZipArchive.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Format.h"
#include "engine/runtime/FormatException.h"
#include "engine/runtime/TextLimits.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/TextResources.h"
#include "social/FacebookManager.h"

// Clears IsLoading when the download routine ends, however it ends: run to the end, stopped with its
// host, or dropped unstarted by a queue. It travels as a parameter so it dies with the routine.
struct TagConfigProvider::LoadingGuard {
    // Weak, so the guard alone never prolongs the provider's life; once the provider is gone there
    // is no flag left to clear.
    std::weak_ptr<TagConfigProvider> provider;
    explicit LoadingGuard(std::weak_ptr<TagConfigProvider> provider) : provider(std::move(provider)) {}
    // Empties the source, so only the guard that ends up in the routine clears the flag. Otherwise
    // the moved-from temporary would clear it while the download was still queued.
    LoadingGuard(LoadingGuard&& other) noexcept : provider(std::exchange(other.provider, {})) {}
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;
    LoadingGuard& operator=(LoadingGuard&&) = delete;
    ~LoadingGuard() {
        if (auto live = provider.lock()) live->isLoading = false;
    }
};

namespace {

constexpr const char* NO_DATA = "data == null";

std::string FileNameOf(const std::optional<ConfigData>& data) {
    return data ? data->ConfigFile() : NO_DATA;
}

// The entry's bytes as UTF-8 text; a byte order mark in front is dropped.
std::string DecodeUtf8(const std::vector<std::uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    // The casts matter where char is signed: the byte 0xEF would be negative there and never equal
    // the constant.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.erase(0, 3);
    return text;
}

// Throws instead of returning a default, so an unreadable time limit ends the candidate search
// with an error rather than being compared as some made-up number.
std::int64_t ParseUnixSeconds(const std::string& text) {
    auto value = ParseInvariantInt64(text);
    if (!value) throw engine::FormatException(engine::kInputStringNotInCorrectFormat);
    return *value;
}

}  // namespace

// ---- construction: the start configuration ------------------------------------------------------

std::shared_ptr<TagConfigProvider> TagConfigProvider::Create(
    IFirstLaunchDayTimeProvider* firstLaunchDayTimeProvider,
    std::shared_ptr<ITagConfigChecker> tagConfigChecker, DownloadManager* downloadManager) {
    // Handed out in a shared_ptr because the refresh needs one: QueueLoad calls shared_from_this,
    // and the Firebase callbacks hold weak references to the provider.
    return std::shared_ptr<TagConfigProvider>(
        new TagConfigProvider(firstLaunchDayTimeProvider, std::move(tagConfigChecker), downloadManager));
}

// Takes the cache once; QueueLoad later compares it with the one the manager holds. The tags are
// chosen right here, so a missing or malformed built-in configuration throws out of Create.
TagConfigProvider::TagConfigProvider(IFirstLaunchDayTimeProvider* firstLaunchDayTimeProvider,
                                     std::shared_ptr<ITagConfigChecker> tagConfigChecker,
                                     DownloadManager* downloadManager)
    : cache(downloadManager ? downloadManager->Cache() : nullptr),
      firstLaunchDayTimeProvider(firstLaunchDayTimeProvider),
      tagConfigChecker(std::move(tagConfigChecker)),
      downloadManager(downloadManager) {
    ChooseStartConfiguration();
}

std::filesystem::path TagConfigProvider::CachedConfigPath() {
    return engine::FileSystem::PersistentDataPath() / FILE_NAME;
}

std::string TagConfigProvider::BuiltInConfigName() {
    return Configuration::Instance().configFileName;
}

// Falls back to the built-in name when none is recorded. A result that differs from the built-in
// name therefore means that a downloaded configuration was in use.
std::string TagConfigProvider::LastConfigName() {
    return PersistenceManager::GetString(LAST_CONFIG_VERSION_FILE_NAME, BuiltInConfigName());
}

// Deleting the name is enough to retire the cached file, because the file is read only when a name
// other than the built-in one is recorded.
void TagConfigProvider::RemoveTagConfig() {
    PersistenceManager::DeleteKey(LAST_CONFIG_VERSION_FILE_NAME);
}

void TagConfigProvider::ChooseStartConfiguration() {
    // After an update the cached configuration may not suit the new version; it stays on disk unused.
    if (UpdateUtilities::IsUpdate()) RemoveTagConfig();

    std::string builtInName = BuiltInConfigName();
    std::string lastName = LastConfigName();
    std::optional<std::string> text;
    std::string nameToReport = builtInName;
    // Say the built-in name is a.json and b.json was downloaded last. The names differ, so the
    // cached file is read, and b.json is reported if its text passes the check. If the file is
    // unreadable, empty or refused, the built-in tags are used and a.json is reported.
    if (lastName != builtInName) {
        std::filesystem::path path = CachedConfigPath();
        text = engine::FileSystem::ReadAllText(path);
        if (text) {
            nameToReport = lastName;
        } else {
            std::string message = engine::FileSystem::FileExists(path)
                                      ? "Could not read file '" + path.string() + "'."
                                      : "Could not find file '" + path.string() + "'.";
            Logger::LogErrorFormat("SetTagsFromLastConfig error {0}", LoggerGroups::UNGROUPED, {message});
        }
    }

    if (!text || text->empty()) {
        SetTagsFromResources();
        nameToReport = builtInName;
    } else {
        std::string error;
        if (!TrySetTagsFromText(*text, error)) {
            // An empty cached file doesn't get here; only a text that the checker refused is
            // reported as a wrong configuration.
            SendLocalConfigErrorEvent(lastName, error);
            SetTagsFromResources();
            // What is in use is said, not what was tried.
            nameToReport = builtInName;
        }
    }

    ConfigData data;
    data.SetConfigFile(nameToReport);
    loadedConfigData = std::move(data);
}

// Drops the recorded name along with the cached tags, so name and tags keep matching. A later
// refresh that offers the refused file again then sees a different name and downloads it afresh.
void TagConfigProvider::SetTagsFromResources() {
    RemoveTagConfig();
    try {
        PersistenceManager::Save();
    } catch (const PersistenceException& e) {
        // The built-in tags work without it; the removal stays pending for the next save.
        Logger::LogError(std::string("Forgetting the cached configuration was not saved: ") + e.what(),
                         LoggerGroups::TAG_CONFIG);
    }
    std::optional<std::string> text = engine::TextResources::Load(RESOURCE_NAME);
    if (!text)
        throw std::runtime_error(std::string("The built-in tag configuration ") + RESOURCE_NAME +
                                 " is missing");
    // There is nothing further to fall back on, so a parse error or a non-object is thrown to the
    // caller. The tags are assigned only after both checks.
    Json parsed = JsonIO::Parse(*text);
    if (!parsed.is_object())
        throw JsonException(std::string("The built-in tag configuration ") + RESOURCE_NAME +
                            " is not a JSON object");
    tags = std::move(parsed);
}

// The tags are replaced only after the checker has accepted the text; on refusal the current ones
// stay and error says why. Without a checker every text is refused.
bool TagConfigProvider::TrySetTagsFromText(const std::string& text, std::string& error) {
    if (!tagConfigChecker) {
        error = "No tag configuration checker";
        return false;
    }
    Json object;
    if (!tagConfigChecker->CheckTagConfig(text, object, error)) return false;
    tags = std::move(object);
    return true;
}

// ---- lookups ------------------------------------------------------------------------------------

const Json* TagConfigProvider::FindTag(std::string_view key) const {
    if (!tags.is_object()) return nullptr;
    auto it = tags.find(std::string(key));
    // Points into tags, so the result must not be kept across a refresh that replaces them.
    return it == tags.end() ? nullptr : &*it;
}

// Answers only for keys listed at the last activation, so before the first one every lookup gives
// false. A failing read is reported and also gives false, with value left empty.
bool TagConfigProvider::TryGetValueFromFirebase(const std::string& key, std::string& value) {
    value.clear();
    if (!keys || std::find(keys->begin(), keys->end(), key) == keys->end() || !firebaseRemoteConfig)
        return false;
    try {
        value = firebaseRemoteConfig->GetValue(key).StringValue();
        return true;
    } catch (...) {
        Reporting::SendError("frm_error_try_get_value", std::current_exception());
        value.clear();
        return false;
    }
}

// ---- choosing the candidate ---------------------------------------------------------------------

std::optional<FirebaseConfigItem> TagConfigProvider::GetFirebaseConfigItem() {
    // Declared outside the try so that the error report can quote the text.
    std::string configJsonText;
    bool found = TryGetValueFromFirebase(TAG_CONFIGS_KEY, configJsonText);
    try {
        if (!found)
            throw std::runtime_error(std::string(TAG_CONFIGS_KEY) + " not found in the remote configuration");
        Json json = JsonIO::Parse(configJsonText);
        if (!json.is_object()) throw JsonException(std::string(TAG_CONFIGS_KEY) + " is not a JSON object");
        std::vector<FirebaseConfigItem> items;
        if (!ITagConfigProvider::GetObjectByTag("all_configs", json, items))
            throw std::runtime_error(std::string("all_configs not found in ") + TAG_CONFIGS_KEY);
        // An address is a text: a number read as text would be fetched as a host name.
        const Json* all = JsonIO::FindMember(json, "all_configs");
        for (const Json& entry : all && all->is_array() ? *all : Json::array()) {
            if (!entry.is_object()) continue;
            // A missing or null URL passes here. Any other type that isn't a string throws, which
            // rejects the whole list and not just that entry.
            if (const Json* url = JsonIO::FindMember(entry, "URL"); url && !url->is_string() && !url->is_null())
                throw JsonException("The URL of a configuration is not a text: " +
                                    engine::Excerpt(url->dump(), 40));
        }
        AppVersion appVersion = AppVersion::Parse(Configuration::Instance().applicationVersion);
        std::int64_t launch = LaunchTime();
        // The first match wins, so the list's order is its priority. An empty limit doesn't
        // restrict, and both limits are inclusive: with a MaxUserCreationTime of 1000, a launch
        // time of 1000 passes and 1001 is skipped.
        for (const FirebaseConfigItem& item : items) {
            if (!item.MaxAppVersion.empty() && !(appVersion <= AppVersion::Parse(item.MaxAppVersion)))
                continue;
            if (!item.MaxUserCreationTime.empty() && !(launch <= ParseUnixSeconds(item.MaxUserCreationTime)))
                continue;
            return item;
        }
        return std::nullopt;
    } catch (...) {
        ReportError("firebase_tag_configs_error", "jsonText " + engine::Excerpt(configJsonText), "",
                    std::current_exception());
        return std::nullopt;
    }
}

std::optional<ConfigData> TagConfigProvider::GetConfigData() {
    try {
        std::optional<FirebaseConfigItem> item = GetFirebaseConfigItem();
        if (!item) {
            // Also reached after GetFirebaseConfigItem has failed and reported its own error, so
            // one bad list can leave two reports.
            ReportError("config_error_no_item_for_user", "", "", nullptr);
            return std::nullopt;
        }
        ConfigData data;
        data.ConfigUrl = item->URL;
        data.Description = item->Description;
        return data;
    } catch (...) {
        ReportError("config_error", "", "", std::current_exception());
        return std::nullopt;
    }
}

// ---- remote refresh -----------------------------------------------------------------------------

bool TagConfigProvider::CanLoad() const {
    DownloadManager* manager = downloadManager.Get();
    return manager && manager->CanLoad();
}

// Tried again on each call until the Firebase app exists, then kept. OnFetched and OnActivated use
// the kept instance directly, which works because Load goes no further without it.
services::FirebaseRemoteConfig* TagConfigProvider::RemoteConfig() {
    if (!firebaseRemoteConfig) {
        const auto& app = FirebaseAnalytic::App();
        if (app) firebaseRemoteConfig = services::FirebaseRemoteConfig::GetInstance(app);
    }
    return firebaseRemoteConfig.get();
}

// Load sets the flag only after its early returns, so an attempt that couldn't start doesn't block
// the next one.
void TagConfigProvider::LoadConfig() {
    if (!isLoading) Load();
}

void TagConfigProvider::Load() {
    if (!CanLoad()) return;
    // Without the Firebase app there is nothing to fetch from; a refresh that started anyway would
    // stay "loading" for ever.
    services::FirebaseRemoteConfig* remote = RemoteConfig();
    if (!remote) return;
    isLoading = true;
    Reporting::SendEvent("fetch_firebase_remote_config",
                        AnalyticParameters{{"first_launch_unix", LaunchTime()}, {"file", LastConfigName()}});

    // A zero expiration asks Firebase for fresh values instead of ones it still has cached.
    services::TaskPtr<> fetch = remote->FetchAsync(engine::TimeSpan::Zero);
    fetchTask = fetch;
    // The provider may be destroyed before the fetch ends; the dispatched call then finds nothing
    // to lock and does nothing.
    std::weak_ptr<TagConfigProvider> weak = weak_from_this();
    fetch->ContinueWith([weak](const services::TaskPtr<>& completed) {
        // Service thread: hand over, touch nothing.
        Dispatcher::ExecuteInUpdate(
            [weak, completed] {
                if (auto self = weak.lock()) self->OnFetched(completed);
            },
            1);
    });
}

// The task serves as an identity to weed out outdated callbacks. Its outcome isn't examined, and
// activation follows either way.
void TagConfigProvider::OnFetched(const services::TaskPtr<>& fetch) {
    if (fetch != fetchTask) return;  // a newer fetch was started
    fetchTask.reset();
    services::TaskPtr<bool> activate = firebaseRemoteConfig->ActivateAsync();
    activateTask = activate;
    std::weak_ptr<TagConfigProvider> weak = weak_from_this();
    activate->ContinueWith([weak](const services::TaskPtr<bool>& completed) {
        Dispatcher::ExecuteInUpdate(
            [weak, completed] {
                if (auto self = weak.lock()) self->OnActivated(completed);
            },
            1);
    });
}

void TagConfigProvider::OnActivated(const services::TaskPtr<bool>& activate) {
    if (activate != activateTask) return;  // a newer activation was started
    activateTask.reset();
    // Refreshed before the steps below, because TryGetValueFromFirebase answers only for keys in
    // this list; both the Facebook mode and the candidate are read through it.
    keys = firebaseRemoteConfig->Keys();
    firebaseActivated.InvokeIsolated([](std::exception_ptr error) {
        Logger::LogError("FirebaseActivated handler failed: " + ExceptionText(error),
                         LoggerGroups::UNGROUPED);
    });
    UpdateFacebookMode();

    std::optional<ConfigData> data = GetConfigData();
    if (data && data->ConfigFile() != LastConfigName()) {
        QueueLoad(*data);  // IsLoading stays set until the download ends
        return;
    }
    // Reached when the candidate is already in use or when there is none. In the second case
    // loadedConfigData becomes empty, although the tags stay as they are. No routine was queued,
    // so no guard exists and the flag is cleared by hand.
    loadedConfigData = data;
    SendFirebaseRemoteConfigFetchedEvent(data, false);
    isLoading = false;
}

// Looks for the marks anywhere in the value: "disabled" and "0" switch Facebook off, and so would
// "10". A missing or empty value, or "enabled", leaves it on.
void TagConfigProvider::UpdateFacebookMode() {
    std::string mode;
    bool disabled = TryGetValueFromFirebase(FACEBOOK_MODE_KEY, mode) && !mode.empty() &&
                    (mode.find("disabled") != std::string::npos || mode.find('0') != std::string::npos);
    FacebookManager::SetIsDisabled(disabled);
}

// Bypasses the Firebase choice and the comparison of names, so even the configuration in use is
// fetched again.
void TagConfigProvider::ForceLoadConfig(const std::string& url) {
    ConfigData data;
    data.ConfigUrl = url;
    QueueLoad(data);
}

void TagConfigProvider::QueueLoad(const ConfigData& data) {
    // The cache taken at construction, as long as the download manager still holds it.
    DownloadManager* manager = downloadManager.Get();
    if (!manager || !cache || manager->Cache() != cache) {
        ReportError("config_error", data.ConfigUrl, "no download cache", nullptr);
        // The guard is only made with the routine below, so this exit has to clear the flag
        // itself.
        isLoading = false;
        return;
    }
    // The routine owns a shared reference to the provider, which therefore lives at least until
    // the queued download ends or is dropped.
    cache->AddNetworkRequest(LoadTagConfig(shared_from_this(), data, LoadingGuard(weak_from_this())),
                             REQUEST_NAME);
}

// ---- download and replacement -------------------------------------------------------------------

engine::Routine TagConfigProvider::LoadTagConfig(std::shared_ptr<TagConfigProvider> self, ConfigData data,
                                                 LoadingGuard guard) {
    (void)guard;
    // Asked again because the request may have waited in the queue, and because ForceLoadConfig
    // doesn't ask at all.
    if (!self->CanLoad()) co_return;
    // The configuration decides what the game runs, so it comes over TLS only.
    if (!ConfigCheck::IsSecureAddress(data.ConfigUrl)) {
        self->ReportError("config_error", engine::Excerpt(data.ConfigUrl),
                          "the address is refused: only https:// (http:// to this machine) is fetched",
                          nullptr);
        co_return;
    }
    engine::WebRequestPtr request = engine::WebRequest::Get(data.ConfigUrl);
    request->SetTimeout(self->downloadTimeoutSeconds);
    request->Send();
    co_await request;
    if (request->result() != engine::WebRequest::Result::Success) {
        self->ReportError("config_error", data.ConfigUrl, request->error(), nullptr);
        co_return;
    }
    // Copied out so that the request can be released before unpacking starts.
    std::vector<std::uint8_t> bytes = request->data();
    request.reset();
    co_await ProcessDownloadedData(self, std::move(bytes), std::move(data));
}

engine::Routine TagConfigProvider::ProcessDownloadedData(std::shared_ptr<TagConfigProvider> self,
                                                         std::vector<std::uint8_t> bytes, ConfigData data) {
    auto read = engine::ZipReadOperation::Start(std::move(bytes));
    co_await read;
    try {
        // Thrown so that a broken archive takes the same way out as a failed save: it is reported
        // and the old tags stay.
        if (read->Failed()) throw engine::ZipException(read->Error());
        std::string text = DecodeUtf8(read->Result());
        Json object;
        std::string error;
        if (!self->tagConfigChecker) {
            error = "No tag configuration checker";
        } else if (self->tagConfigChecker->CheckTagConfig(text, object, error)) {
            // Saved first: the tags change only once the new configuration is on disk and recorded,
            // so a failed write leaves the old one in use everywhere.
            self->SaveConfig(text, data.ConfigFile());
            // Both fields are replaced before changed is raised, so its listeners read the new
            // tags together with the matching file data.
            self->tags = std::move(object);
            self->loadedConfigData = data;
            self->SendFirebaseRemoteConfigFetchedEvent(data, true);
            self->changed.Invoke();
            co_return;
        }
        // The checker refused the text, or there is none. Nothing was saved, so the recorded name
        // is unchanged and a later refresh can try this file again.
        self->SendFirebaseRemoteConfigFetchedErrorEvent(data, error);
    } catch (...) {
        self->ReportError("config_error", data.ConfigFile(), "", std::current_exception());
    }
}

// Writes the file first and records its name second, so a failed write never leaves a new name
// pointing at old text. The exception ends up in ProcessDownloadedData, which reports it.
void TagConfigProvider::SaveConfig(const std::string& text, const std::string& fileName) {
    std::filesystem::path path = CachedConfigPath();
    if (!engine::FileSystem::WriteAllText(path, text))
        throw std::runtime_error("Failed to write the tag configuration to " + path.string());
    PersistenceManager::SetString(LAST_CONFIG_VERSION_FILE_NAME, fileName);
    PersistenceManager::Save();
}

// ---- reports ------------------------------------------------------------------------------------

std::int64_t TagConfigProvider::LaunchTime() const {
    // Without a provider the time is 0, which satisfies any MaxUserCreationTime that isn't
    // negative.
    return firstLaunchDayTimeProvider ? firstLaunchDayTimeProvider->GetLaunchDayTime() : 0;
}

// The log gets the full message, while Reporting gets only the fixed text and the exception. File
// names, addresses and other details must be looked up in the log.
void TagConfigProvider::ReportError(const std::string& text, const std::string& fileName,
                                    const std::string& error, std::exception_ptr exception) {
    std::string message = text;
    if (!fileName.empty()) message += " " + fileName;
    if (!error.empty()) message += " " + error;
    if (exception) message += " " + ExceptionText(exception);
    Logger::LogError(message, LoggerGroups::UNGROUPED);
    Reporting::SendError(text, exception);
}

// OnActivated passes false, which leaves just a debug line; the event is sent only after a
// download has replaced the tags.
void TagConfigProvider::SendFirebaseRemoteConfigFetchedEvent(const std::optional<ConfigData>& data,
                                                             bool changedConfig) {
    std::string file = FileNameOf(data);
    engine::Debug::Log(engine::Format("Firebase remote config fetched (changed:{0} file:{1})",
                                      changedConfig ? "True" : "False", file));
    if (changedConfig)
        Reporting::SendEvent(
            "firebase_remote_config_fetched",
            AnalyticParameters{{"changed", true}, {"file", file}, {"first_launch_unix", LaunchTime()}});
}

void TagConfigProvider::SendFirebaseRemoteConfigFetchedErrorEvent(const ConfigData& data,
                                                                  const std::string& error) {
    std::string file = data.ConfigFile();
    Logger::LogError("Firebase wrong config: " + file, LoggerGroups::UNGROUPED);
    // Carries no detail; the event after it holds the file and the checker's reason.
    Reporting::SendError("error_firebase_wrong_config", nullptr);
    Reporting::SendEvent(
        "firebase_remote_fetched_error",
        AnalyticParameters{
            {"changed", true}, {"file", file}, {"first_launch_unix", LaunchTime()}, {"error", error}});
}

// ReportError leaves the file and the reason in the log only, so the event repeats them for
// analytics.
void TagConfigProvider::SendLocalConfigErrorEvent(const std::string& fileName, const std::string& error) {
    ReportError("error_local_wrong_config", fileName, error, nullptr);
    Reporting::SendEvent(
        "error_local_wrong_config",
        AnalyticParameters{{"file", fileName}, {"first_launch_unix", LaunchTime()}, {"error", error}});
}
