#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analytics/Analytic.h"
#include "analytics/FirebaseAnalytic.h"
#include "content/DownloadManager.h"
#include "content/ResourcesQueue.h"
#include "core/config/Configuration.h"
#include "core/Dispatcher.h"
#include "core/config/ITagConfigChecker.h"
#include "core/Persistence.h"
#include "core/config/TagConfigProvider.h"
#include "engine/Debug.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/TempFolder.h"
#include "engine/storage/TextResources.h"
#include "services/remote_config/FirebaseRemoteConfig.h"
#include "social/FacebookManager.h"
#include "support/RealWait.h"
#include "support/WorldFixture.h"

namespace tagconfig_test {

// Keeps every report the game sends, in order, as text.
class RecordingAnalytic : public IBingoAnalytic {
public:
    struct Sent {
        std::string name;
        AnalyticParameters parameters;
    };
    std::vector<Sent> events;
    std::vector<std::string> errors;  // "name" or "name: exception text"

    std::string Name() const override { return "recording"; }
    void SendEvent(const std::string& name, const AnalyticParameters* parameters) override {
        // The parameters are copied, so they stay readable after the caller's list is gone. A null
        // pointer is kept as an empty list.
        events.push_back({name, parameters ? *parameters : AnalyticParameters{}});
    }
    void SendError(const std::string& name, std::exception_ptr e) override {
        std::string text = ExceptionText(e);
        errors.push_back(text.empty() ? name : name + ": " + text);
    }
    // Returns the earliest match. The pointer leads into events, so it is invalid once another
    // event is recorded or the list is cleared.
    const Sent* Find(const std::string& name) const {
        for (const auto& e : events)
            if (e.name == name) return &e;
        return nullptr;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& e : events) n += e.name == name;
        return n;
    }
    // Compares only the beginning, so "config_error" also matches "config_error: text" and
    // "config_error_no_item_for_user".
    bool HasError(const std::string& prefix) const {
        for (const auto& e : errors)
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

// Accepts a JSON object that has the tag "required_tag"; anything else is refused with a reason.
class SimpleChecker : public ITagConfigChecker {
public:
    // Lets a test prove that a text was accepted without validation.
    int calls = 0;
    bool CheckTagConfig(const std::string& text, Json& object, std::string& error) override {
        ++calls;
        // Cleared first and filled only after both checks, so a refused text never leaves an
        // object behind.
        object = nullptr;
        try {
            Json parsed = JsonIO::Parse(text);
            if (!parsed.is_object()) {
                error = "not a JSON object";
                return false;
            }
            if (!parsed.contains("required_tag")) {
                error = "required_tag not found in tagConfig";
                return false;
            }
            object = std::move(parsed);
            error.clear();
            return true;
        } catch (const std::exception& e) {
            // A parse failure becomes a refusal with its message; no standard exception leaves the
            // checker.
            error = e.what();
            return false;
        }
    }
};

class FixedLaunch : public IFirstLaunchDayTimeProvider {
public:
    // Public so that a test can move the launch time while a provider already points at this
    // object.
    std::int64_t value = 1'700'000'000;
    std::int64_t GetLaunchDayTime() const override { return value; }
};

inline constexpr const char* BUILT_IN_NAME = "builtin_config";
inline constexpr const char* BUILT_IN_TAGS = R"({"required_tag": 1, "name": "builtin", "number": 7})";

// A world with a data folder, the dispatcher, a download manager whose cache feeds a resources queue,
// recorded analytics, a test application record and built-in tags, Firebase checked, and a clean
// remote configuration.
class TagConfigFixture : public WorldTest {
protected:
    void SetUp() override {
        world.SetDataPath(folder.path().string());
        Dispatcher::ClearPending();
        Dispatcher::Initialize();
        analytic = std::make_shared<RecordingAnalytic>();
        Analytic::SetServices({analytic});
        SetApplication("1.4");
        // Must be in place before MakeProvider, because creation reads the built-in text and
        // throws if it is unusable.
        engine::TextResources::SetOverride("Configuration/TagConfig", BUILT_IN_TAGS);
        remote = services::FirebaseRemoteConfig::DefaultInstance();
        // The default instance is shared between tests, so values, scripts and counts of an
        // earlier one must go.
        remote->Reset();
        FacebookManager::ResetForTests();
        FirebaseAnalytic::ResetForTests();
        downloadManager = engine::GameObject::Create("DownloadManager")->AddComponent<DownloadManager>();
        CacheOf(*downloadManager).Initialize({}, CacheSettings{}, &queue, nullptr);
    }
    void TearDown() override {
        remote->Reset();
        Dispatcher::ClearPending();
        Analytic::ClearServices();
        engine::TextResources::ClearOverrides();
        // Follows ClearOverrides, so that a later read of the configuration cannot pick up the
        // test record again.
        Configuration::Reset();
        FirebaseAnalytic::ResetForTests();
        FacebookManager::ResetForTests();
        // The temporary folder is destroyed after TearDown, so writes into it must have finished
        // by then.
        engine::FileSystem::WaitForPendingWrites();
    }

    // The cache sits on the same game object as the manager. It must exist, as the result is
    // dereferenced unchecked.
    static Cache& CacheOf(DownloadManager& manager) { return *manager.gameObject().GetComponent<Cache>(); }

    void SetApplication(const std::string& version, const std::string& builtInName = BUILT_IN_NAME) {
        // Both arguments are pasted into the JSON without escaping, so they must not contain
        // quotes or backslashes.
        engine::TextResources::SetOverride(
            "Configuration/Configuration",
            R"({"applicationVersion": ")" + version +
                R"(", "bundleIdentifier": "com.test.bingo", "configFileName": ")" + builtInName + R"("})");
        // Drops the record already read, so the next use sees the new version.
        Configuration::Reset();
    }

    void CheckFirebase() {
        FirebaseAnalytic::CheckDependencies();
        ASSERT_TRUE(testsupport::StepUntil(world, [] { return FirebaseAnalytic::IsDependenciesChecked(); }));
    }

    std::shared_ptr<TagConfigProvider> MakeProvider(std::shared_ptr<ITagConfigChecker> checker = nullptr) {
        if (!checker) checker = std::make_shared<SimpleChecker>();
        // The provider receives the address of launch, so it must not be used after the fixture is
        // gone.
        auto provider = TagConfigProvider::Create(&launch, checker, downloadManager);
        provider->SetDownloadTimeout(5.0);
        return provider;
    }

    // Runs one refresh to its end (fetch, activation, choice and any download).
    bool Refresh(TagConfigProvider& provider) {
        // When Load declines to start, the condition already holds and the result is true. True
        // means that loading ended, not that anything was fetched or changed.
        provider.Load();
        return testsupport::StepUntil(world, [&] { return !provider.IsLoading(); });
    }

    // The remote record "tag_configs" offering one archive per URL, in order, without limits.
    static std::string TagConfigs(const std::vector<std::string>& urls,
                                  const std::string& description = "v2") {
        // Starts as an explicit array, so an empty list of addresses gives [] and not null.
        Json items = Json::array();
        for (const auto& url : urls)
            items.push_back({{"MaxAppVersion", ""},
                             {"MaxUserCreationTime", ""},
                             {"URL", url},
                             {"Description", description}});
        return Json{{"all_configs", items}}.dump();
    }
    void Serve(std::map<std::string, std::string> values) { remote->SetServerValues(std::move(values)); }

    // Returns the tag as JSON text, so strings keep their quotes. A missing tag therefore cannot
    // be mistaken for a tag with the text "<absent>".
    std::string Tag(const TagConfigProvider& provider, const std::string& key) {
        const Json* tag = provider.FindTag(key);
        return tag ? tag->dump() : "<absent>";
    }

    // Declared before the other members and so destroyed after them, which keeps the folder in
    // place while they shut down.
    engine::testing::TempFolder folder;
    std::shared_ptr<RecordingAnalytic> analytic;
    std::shared_ptr<services::FirebaseRemoteConfig> remote;
    ResourcesQueue queue;
    DownloadManager* downloadManager = nullptr;
    FixedLaunch launch;
};

}  // namespace tagconfig_test
