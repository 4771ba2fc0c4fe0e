/*
 * Checks how remote config values travel from a server to the reader: a fetch takes them from a
 * seeded map or a file in the data folder, and an activation makes them readable. Operations
 * return tasks, which the cases wait for on the test's thread while the service works on its own.
 * The fixture's config instance and the persistent data path are shared between cases, so set-up
 * and tear-down put both back. Scripts make a single operation fail or wait, which lets a case fix
 * the order of completions without sleeping.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "engine/Debug.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/TempFolder.h"
#include "services/remote_config/FirebaseApp.h"
#include "services/remote_config/FirebaseRemoteConfig.h"
#include "support/Watchdog.h"

using namespace services;

namespace {

class FirebaseRemoteConfigTest : public ::testing::Test {
protected:
    // Points the data path at this case's own folder before the shared instance is used, then
    // resets that instance, since an earlier case may have left server values or scripts in it.
    void SetUp() override {
        engine::FileSystem::SetPersistentDataPath(folder.path());
        config = FirebaseRemoteConfig::DefaultInstance();
        config->Reset();
    }
    // Runs before the members are destroyed, so the data path no longer names the temporary folder
    // by the time the folder goes.
    void TearDown() override {
        config->Reset();
        engine::FileSystem::SetPersistentDataPath({});
    }
    // Fetch then activate, waiting on this thread (no game here).
    bool FetchAndActivate() {
        // Wait also returns when the fetch has failed, so the activation runs either way; the
        // answer says whether it brought anything new, not whether the fetch went well.
        config->FetchAsync(engine::TimeSpan::Zero)->Wait();
        auto activate = config->ActivateAsync();
        activate->Wait();
        return activate->Result();
    }
    // A log that cannot be opened gives an empty text, so a case fails at its own search and
    // prints what it got.
    std::string LogText() {
        std::ifstream in(folder / FirebaseRemoteConfig::LOG_FILE);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    engine::testing::TempFolder folder;
    std::shared_ptr<FirebaseRemoteConfig> config;
};

}  // namespace

TEST_F(FirebaseRemoteConfigTest, ValuesBecomeVisibleOnlyAfterActivation) {
    config->SetServerValues(std::map<std::string, std::string>{{"tag_configs", "{}"}, {"mode", "on"}});
    EXPECT_TRUE(config->Keys().empty());
    config->FetchAsync(engine::TimeSpan::Zero)->Wait();
    EXPECT_TRUE(config->Keys().empty());
    auto activate = config->ActivateAsync();
    activate->Wait();
    EXPECT_TRUE(activate->Result());
    // The keys come back sorted, not in the order they were seeded.
    EXPECT_EQ(config->Keys(), (std::vector<std::string>{"mode", "tag_configs"}));
    EXPECT_EQ(config->GetValue("mode").StringValue(), "on");
    EXPECT_EQ(config->GetValue("mode").Source(), ValueSource::RemoteValue);
    EXPECT_EQ(config->GetValue("absent").StringValue(), "");
    // An unknown key does not throw; its source is what tells it from a fetched value.
    EXPECT_EQ(config->GetValue("absent").Source(), ValueSource::StaticValue);

    // Nothing fetched since: the activation has nothing new.
    auto again = config->ActivateAsync();
    again->Wait();
    // False means nothing new, not an error: the two keys activated before are still there.
    EXPECT_FALSE(again->Result());
    EXPECT_EQ(config->Keys().size(), 2u);
}

TEST_F(FirebaseRemoteConfigTest, ServerIsTheDataFolderFileUnlessSeeded) {
    EXPECT_TRUE(FetchAndActivate());  // no file: a server without values
    EXPECT_TRUE(config->Keys().empty());

    ASSERT_TRUE(engine::FileSystem::WriteAllText(folder / FirebaseRemoteConfig::SERVER_FILE,
                                                 R"({"text":"plain","number":12,"object":{"a":[1]}})"));
    FetchAndActivate();
    EXPECT_EQ(config->GetValue("text").StringValue(), "plain");
    // Values that are not texts are read as their JSON text, so the number 12 becomes "12" and the
    // object keeps its braces.
    EXPECT_EQ(config->GetValue("number").StringValue(), "12");
    EXPECT_EQ(config->GetValue("object").StringValue(), R"({"a":[1]})");

    ASSERT_TRUE(engine::FileSystem::WriteAllText(folder / FirebaseRemoteConfig::SERVER_FILE, "{broken"));
    auto fetch = config->FetchAsync(engine::TimeSpan::Zero);
    fetch->Wait();
    // Broken JSON faults the task instead of throwing from Wait, and the error names the file.
    EXPECT_EQ(fetch->Status(), TaskStatus::Faulted);
    EXPECT_NE(fetch->Error().find("remote_config.json"), std::string::npos) << fetch->Error();
    EXPECT_EQ(config->GetValue("text").StringValue(), "plain");  // the active values stay

    std::string log = LogText();
    // The log lists the names sorted, although the file has text first. Both the good and the
    // broken fetch must have left a line.
    EXPECT_NE(log.find("completed: 3 values (number, object, text)"), std::string::npos) << log;
    EXPECT_NE(log.find("failed: remote_config.json"), std::string::npos) << log;
}

// The server file is read at every fetch, the log written at every call: FIFOs in their places
// would hold the service's thread, and the game's start with it. They count as no file.
TEST_F(FirebaseRemoteConfigTest, AServerFileOrLogThatIsNotAFileCountsAsNone) {
    testsupport::Watchdog watchdog("Fetching beside FIFOs");
    // Opening a FIFO to read blocks until something opens its other end, and nothing does here, so
    // a plain open would never return.
    ASSERT_EQ(::mkfifo((folder / FirebaseRemoteConfig::SERVER_FILE).c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / FirebaseRemoteConfig::LOG_FILE).c_str(), 0600), 0);
    engine::LogCapture log;
    // True with no values, just as when the file is missing.
    EXPECT_TRUE(FetchAndActivate());
    EXPECT_TRUE(config->Keys().empty());
    EXPECT_TRUE(log.ContainsError("remote_config.json: it is a FIFO, not a regular file"));
    EXPECT_TRUE(log.ContainsError("remote_config.log: it is a FIFO, not a regular file"));
}

TEST_F(FirebaseRemoteConfigTest, CompletesOnAWorkerThread) {
    // Held until the continuation is attached, so it is the service's completion that runs it.
    config->ScriptNextFetch({.hold = true});
    // Shared with the worker, which may still be inside set_value when the test goes on.
    auto where = std::make_shared<std::promise<std::thread::id>>();
    auto fetch = config->FetchAsync(engine::TimeSpan::Zero);
    // The promise is captured by value as a shared pointer, so the worker keeps it alive even
    // after this case has returned.
    fetch->ContinueWith([where](const TaskPtr<>&) { where->set_value(std::this_thread::get_id()); });
    config->ReleaseHeld();
    EXPECT_NE(where->get_future().get(), std::this_thread::get_id());
}

TEST_F(FirebaseRemoteConfigTest, AContinuationAttachedAfterCompletionStillRunsOnAWorker) {
    // The opposite order to the case above: the task is already complete, yet the continuation
    // must not run inside ContinueWith on the caller's thread.
    auto fetch = config->FetchAsync(engine::TimeSpan::Zero);
    fetch->Wait();
    auto where = std::make_shared<std::promise<std::thread::id>>();
    fetch->ContinueWith([where](const TaskPtr<>&) { where->set_value(std::this_thread::get_id()); });
    EXPECT_NE(where->get_future().get(), std::this_thread::get_id());
}

TEST_F(FirebaseRemoteConfigTest, ScriptsFailAndHoldOperations) {
    config->SetServerValues(std::map<std::string, std::string>{{"k", "v"}});
    // A script is used up by one fetch; the fetches below need scripts of their own.
    config->ScriptNextFetch({.fail = true, .error = "network down"});
    auto failed = config->FetchAsync(engine::TimeSpan::Zero);
    failed->Wait();
    EXPECT_EQ(failed->Status(), TaskStatus::Faulted);
    EXPECT_EQ(failed->Error(), "network down");

    // A held fetch completes after a later one.
    config->ScriptNextFetch({.hold = true});
    auto held = config->FetchAsync(engine::TimeSpan::Zero);
    auto quick = config->FetchAsync(engine::TimeSpan::Zero);
    // Waiting for the later fetch first gives the check on the held one its meaning: it is behind
    // because it is held, not because it is slow.
    quick->Wait();
    EXPECT_FALSE(held->IsCompleted());
    config->ReleaseHeld();
    held->Wait();
    EXPECT_EQ(held->Status(), TaskStatus::RanToCompletion);
    // The failed, the held and the quick fetch make three: a fetch that fails is counted too.
    EXPECT_EQ(config->FetchCount(), 3u);

    config->ScriptNextActivate({.fail = true, .error = "activation refused"});
    auto activate = config->ActivateAsync();
    activate->Wait();
    EXPECT_EQ(activate->Error(), "activation refused");
    // The fetched value is there but a refused activation must not let it through.
    EXPECT_TRUE(config->Keys().empty());

    config->FailValue("k", "cannot read");
    FetchAndActivate();
    // The value "v" has been fetched and activated by now, so the exception comes from the
    // scripted read and not from a missing key.
    EXPECT_THROW(config->GetValue("k"), std::runtime_error);
}

TEST_F(FirebaseRemoteConfigTest, CacheExpirationKeepsRecentValues) {
    config->SetServerValues(std::map<std::string, std::string>{{"k", "old"}});
    FetchAndActivate();
    config->SetServerValues(std::map<std::string, std::string>{{"k", "new"}});
    // The last fetch was a moment ago, well within the hour, so "new" is not taken from the server
    // and the activation leaves "old" in place.
    config->FetchAsync(engine::TimeSpan::FromHours(1))->Wait();
    config->ActivateAsync()->Wait();
    EXPECT_EQ(config->GetValue("k").StringValue(), "old");
    FetchAndActivate();  // expiration zero always asks the server
    EXPECT_EQ(config->GetValue("k").StringValue(), "new");
}

TEST(FirebaseAppTest, DependencyCheckAnswersTheScriptedStatus) {
    auto task = FirebaseApp::CheckAndFixDependenciesAsync();
    task->Wait();
    EXPECT_EQ(task->Result(), DependencyStatus::Available);
    FirebaseApp::SetDependencyStatusForTests(DependencyStatus::UnavailableMissing);
    auto missing = FirebaseApp::CheckAndFixDependenciesAsync();
    missing->Wait();
    EXPECT_EQ(ToString(missing->Result()), "UnavailableMissing");
    // The status outlives the case, so it is put back for whichever test asks next.
    FirebaseApp::SetDependencyStatusForTests(DependencyStatus::Available);
    EXPECT_EQ(FirebaseApp::DefaultInstance(), FirebaseApp::DefaultInstance());
    EXPECT_EQ(FirebaseRemoteConfig::GetInstance(FirebaseApp::DefaultInstance()),
              FirebaseRemoteConfig::DefaultInstance());
}
