/*
 * Checks how the tag configuration in use is chosen, replaced and remembered, with a loopback
 * server for downloads and a resettable remote configuration. A test prepares the cache and the
 * remote values, creates a provider, steps the world until a refresh or forced load ends, and then
 * compares the tags, the loaded configuration's name, the cached file and the stored file name.
 * The cache must be written before MakeProvider, because the start configuration is picked during
 * creation. CheckFirebase must run before a refresh, because Load starts nothing until the
 * dependencies are checked.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TagConfigTestSupport.h"
#include "core/config/TagConfigProvider.h"
#include "core/UpdateUtilities.h"
#include "engine/storage/PreferenceStore.h"
#include "support/LoopbackServer.h"
#include "support/ZipBuilder.h"

using namespace tagconfig_test;
using testsupport::LoopbackServer;
using testsupport::ZipBuilder;

namespace {

// Passes SimpleChecker because it has "required_tag". Its name and number differ from the built-in
// tags (8 against 7), so a lookup shows which of the two is in use.
constexpr const char* REMOTE_TAGS = R"({"required_tag": 1, "name": "remote", "number": 8})";

class TagConfigProviderTest : public TagConfigFixture {
protected:
    std::string CachedPath() const { return (folder / TagConfigProvider::FILE_NAME).string(); }
    // A cache consists of two parts, the file and its name in the preferences, and this writes
    // both. A test that needs only one part sets it directly. A failed ASSERT here leaves only
    // this helper, not the calling test.
    void WriteCache(const std::string& text, const std::string& name = "remote_v2.zip") {
        ASSERT_TRUE(engine::FileSystem::WriteAllText(folder / TagConfigProvider::FILE_NAME, text));
        PersistenceManager::SetString(TagConfigProvider::LAST_CONFIG_VERSION_FILE_NAME, name);
    }
    // The default text tells a deleted preference apart from one that is stored but empty.
    std::string Pref() {
        return PersistenceManager::GetString(TagConfigProvider::LAST_CONFIG_VERSION_FILE_NAME, "<absent>");
    }

    // The loopback server offers the archive at /configs/remote_v2.zip and the remote configuration
    // points at it.
    void OfferRemote(const std::vector<std::uint8_t>& archive) {
        server.ServeBytes("/configs/remote_v2.zip", archive);
        // Only changes what the remote side offers. The provider sees it after its next fetch and
        // activation.
        Serve({{"tag_configs", TagConfigs({server.Url("/configs/remote_v2.zip")})}});
    }

    // gtest builds a new fixture object for each test, so hit counts start from zero.
    LoopbackServer server;
    // Collects lines over a whole test body, so loops over cases clear it before each case.
    engine::LogCapture log;
};

}  // namespace

// ---- the start configuration --------------------------------------------------------------------

TEST_F(TagConfigProviderTest, FirstRunUsesTheBuiltInConfigurationWithoutReadingTheCache) {
    // Written without the name preference, which is what makes this a first run. The text is not
    // valid JSON, so reading it would leave an error in the log checked below.
    ASSERT_TRUE(engine::FileSystem::WriteAllText(folder / TagConfigProvider::FILE_NAME, "{not read"));
    auto checker = std::make_shared<SimpleChecker>();
    auto provider = MakeProvider(checker);
    // Tag returns the dumped JSON value, which is why the expected string carries its own quotes.
    EXPECT_EQ(Tag(*provider, "name"), "\"builtin\"");
    EXPECT_EQ(checker->calls, 0);  // the built-in text is not validated
    ASSERT_TRUE(provider->LoadedConfigData());
    // The name comes from "configFileName" in the application record that SetApplication installs.
    EXPECT_EQ(provider->LoadedConfigData()->ConfigFile(), BUILT_IN_NAME);
    EXPECT_EQ(provider->LoadedConfigData()->ConfigUrl, "");
    EXPECT_EQ(provider->LoadedConfigData()->Description, "");
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_FALSE(provider->IsLoading());
}

TEST_F(TagConfigProviderTest, ValidCachedConfigurationIsUsedUnderItsName) {
    WriteCache(REMOTE_TAGS);
    auto provider = MakeProvider();
    EXPECT_EQ(Tag(*provider, "name"), "\"remote\"");
    EXPECT_EQ(provider->LoadedConfigData()->ConfigFile(), "remote_v2.zip");
    EXPECT_EQ(Pref(), "remote_v2.zip");
}

TEST_F(TagConfigProviderTest, MissingCachedFileFallsBackToTheBuiltInOne) {
    // Only the name is stored, so the provider goes looking for a file that does not exist.
    PersistenceManager::SetString(TagConfigProvider::LAST_CONFIG_VERSION_FILE_NAME, "remote_v2.zip");
    auto provider = MakeProvider();
    EXPECT_EQ(Tag(*provider, "name"), "\"builtin\"");
    EXPECT_TRUE(log.ContainsError("[UNGROUPED] SetTagsFromLastConfig error Could not find file '" +
                                  CachedPath() + "'."))
        << testing::PrintToString(log.Errors());
    EXPECT_EQ(provider->LoadedConfigData()->ConfigFile(), BUILT_IN_NAME);
    // The name is dropped with the failed cache, so the next start behaves like a first run and
    // does not look for the file again.
    EXPECT_EQ(Pref(), "<absent>");
}

TEST_F(TagConfigProviderTest, CorruptOrEmptyCachedFileIsReplacedByTheBuiltInOne) {
    struct Case {
        const char* text;
        bool reported;
    };
    // The first text fails to parse, the second parses but is no object, and the third is an
    // object without the required tag. These three are reported; the empty file leads to the same
    // fallback without a report.
    for (Case c : {Case{"{\"name\": broken", true}, Case{"[1, 2]", true},
                   Case{"{\"name\": \"no required tag\"}", true}, Case{"", false}}) {
        SCOPED_TRACE(c.text);
        // The log and the recorder outlive a case. Without clearing, a report from an earlier case
        // would satisfy the next one, and would fail the last one, which expects none.
        log.Clear();
        analytic->events.clear();
        analytic->errors.clear();
        WriteCache(c.text);
        auto provider = MakeProvider();
        EXPECT_EQ(Tag(*provider, "name"), "\"builtin\"");
        // What is in use is named: the built-in tags, not the cache that was refused.
        EXPECT_EQ(provider->LoadedConfigData()->ConfigFile(), BUILT_IN_NAME);
        EXPECT_EQ(Pref(), "<absent>");
        EXPECT_EQ(analytic->HasError("error_local_wrong_config"), c.reported);
        const auto* event = analytic->Find("error_local_wrong_config");
        EXPECT_EQ(event != nullptr, c.reported);
        if (c.reported) {
            EXPECT_TRUE(log.ContainsError("[UNGROUPED] error_local_wrong_config remote_v2.zip "));
            // ASSERT rather than EXPECT, because the lines below index into the list.
            ASSERT_EQ(event->parameters.size(), 3u);
            EXPECT_EQ(event->parameters[0].first, "file");
            EXPECT_EQ(std::get<std::string>(event->parameters[0].second), "remote_v2.zip");
            EXPECT_EQ(event->parameters[1].first, "first_launch_unix");
            // std::get throws when the variant holds another type, so this also fixes the
            // parameter as a 64-bit integer rather than a text.
            EXPECT_EQ(std::get<std::int64_t>(event->parameters[1].second), launch.value);
            EXPECT_EQ(event->parameters[2].first, "error");
            EXPECT_FALSE(std::get<std::string>(event->parameters[2].second).empty());
        }
    }
}

// A cache too deep to parse or too large to read never crashes nor fills the memory: the built-in
// tags are used, under their name.
TEST_F(TagConfigProviderTest, ADeepOrHugeCachedFileIsRefused) {
    // Apart from its depth the text is acceptable: the brackets balance and the required tag is
    // there. With 100000 nested arrays, only the limit of 256 levels is left as the reason for
    // refusal.
    WriteCache("{\"required_tag\": 1, \"name\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
    auto provider = MakeProvider();
    EXPECT_EQ(Tag(*provider, "name"), "\"builtin\"");
    EXPECT_EQ(provider->LoadedConfigData()->ConfigFile(), BUILT_IN_NAME);
    EXPECT_TRUE(log.ContainsError("nests deeper than 256 levels"));
    // The refused text has more than 200000 characters, so this bound proves that the error line
    // does not quote it whole. The failure message is cut for the same reason.
    for (const auto& line : log.Errors()) EXPECT_LT(line.size(), 1000u) << line.substr(0, 200);

    // Larger than any read takes (a sparse file: nothing is written).
    log.Clear();
    // Writes the name again as well as the text, since a cache without a stored name would not be
    // read and the size check would never be reached.
    WriteCache(REMOTE_TAGS);
    // One byte over the limit. The padding would also break parsing, so the log check below is
    // what shows that the size was the reason and the file was never read.
    std::filesystem::resize_file(CachedPath(), engine::FileSystem::DefaultMaxReadBytes + 1);
    provider = MakeProvider();
    EXPECT_EQ(Tag(*provider, "name"), "\"builtin\"");
    EXPECT_EQ(provider->LoadedConfigData()->ConfigFile(), BUILT_IN_NAME);
    EXPECT_TRUE(log.ContainsError("bytes; not read"));
}

TEST_F(TagConfigProviderTest, AfterAnUpdateTheCachedConfigurationIsIgnored) {
    WriteCache(REMOTE_TAGS);
    // Stands for a start after an update from 1.3, as the fixture runs version 1.4. The cache
    // itself is valid, so nothing but this key can cause it to be ignored.
    PersistenceManager::SetString(UpdateUtilities::PREVIOUS_VERSION_KEY, "1.3");
    auto provider = MakeProvider();
    EXPECT_EQ(Tag(*provider, "name"), "\"builtin\"");
    EXPECT_EQ(Pref(), "<absent>");
    EXPECT_TRUE(std::filesystem::exists(CachedPath()));  // stays on disk, unused
}

TEST_F(TagConfigProviderTest, BrokenBuiltInConfigurationFailsConstruction) {
    // There is nothing left to fall back to behind the built-in text, so creation throws instead
    // of returning a provider without tags. Both a wrong root type and a syntax error surface as
    // JsonException.
    engine::TextResources::SetOverride("Configuration/TagConfig", "[1]");
    EXPECT_THROW(MakeProvider(), JsonException);
    engine::TextResources::SetOverride("Configuration/TagConfig", "{broken");
    EXPECT_THROW(MakeProvider(), JsonException);
}

// ---- typed lookups ------------------------------------------------------------------------------

TEST_F(TagConfigProviderTest, TypedLookupsFindTagsByExactName) {
    auto provider = MakeProvider();
    int number = -1;
    EXPECT_TRUE(provider->TryGetObjectByTag("number", number));
    EXPECT_EQ(number, 7);
    EXPECT_FALSE(provider->TryGetObjectByTag("Number", number));  // case-sensitive
    // A failed lookup overwrites the output with a default value. The 7 found above does not
    // survive, so callers cannot preset their own fallback in the variable.
    EXPECT_EQ(number, 0);
    // The optional form returns a default-constructed value for a missing tag, while the required
    // form below throws.
    EXPECT_EQ(provider->GetObjectByTag<std::string>("absent"), "");
    EXPECT_EQ(provider->GetRequiredObjectByTag<std::string>("name"), "builtin");
    try {
        provider->GetRequiredObjectByTag<int>("extra_time_balls");
        // Reached only when nothing was thrown.
        FAIL();
    } catch (const TagNotFoundException& e) {
        EXPECT_STREQ(e.what(), "extra_time_balls not found in tagConfig");
    }
    // Absence is tolerated by the optional lookup but a wrong type is not: the tag exists as a
    // string and cannot become a list of integers.
    EXPECT_THROW(provider->GetObjectByTag<std::vector<int>>("name"), JsonException);
}

// ---- remote refresh -----------------------------------------------------------------------------

TEST_F(TagConfigProviderTest, DownloadedConfigurationReplacesTheBuiltInOneAndSurvivesARestart) {
    CheckFirebase();
    // The archive entry is called config.json here and c.json in other tests. The name that gets
    // stored is taken from the address, not from the entry.
    OfferRemote(ZipBuilder().Add("config.json", REMOTE_TAGS).Build());
    auto provider = MakeProvider();
    int changes = 0;
    // The expectations inside the handler fix the order of a switch: save the file and its name,
    // replace the tags, then raise Changed.
    auto subscription = provider->Changed().Add([&] {
        ++changes;
        // Handlers see the new tags, already saved.
        EXPECT_EQ(Tag(*provider, "name"), "\"remote\"");
        EXPECT_EQ(Pref(), "remote_v2.zip");
    });
    ASSERT_TRUE(Refresh(*provider));

    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Tag(*provider, "name"), "\"remote\"");
    EXPECT_EQ(provider->LoadedConfigData()->ConfigFile(), "remote_v2.zip");
    // "v2" is the default description that TagConfigs gives its candidates.
    EXPECT_EQ(provider->LoadedConfigData()->Description, "v2");
    // The cache holds the unpacked text exactly as it was in the archive, neither the archive
    // itself nor a re-serialised form.
    EXPECT_EQ(*engine::FileSystem::ReadAllText(CachedPath()), REMOTE_TAGS);
    EXPECT_EQ(Pref(), "remote_v2.zip");

    const auto* fetch = analytic->Find("fetch_firebase_remote_config");
    ASSERT_NE(fetch, nullptr);
    EXPECT_EQ(fetch->parameters[0].first, "first_launch_unix");
    // The fetch event names the configuration in use when the fetch began, so it is still the
    // built-in one.
    EXPECT_EQ(std::get<std::string>(fetch->parameters[1].second), BUILT_IN_NAME);
    const auto* fetched = analytic->Find("firebase_remote_config_fetched");
    ASSERT_NE(fetched, nullptr);
    ASSERT_EQ(fetched->parameters.size(), 3u);
    // The parameters are the changed flag, then the file name, and a third one whose content is
    // not checked here.
    EXPECT_TRUE(std::get<bool>(fetched->parameters[0].second));
    EXPECT_EQ(std::get<std::string>(fetched->parameters[1].second), "remote_v2.zip");
    bool logged = false;
    for (const auto& line : log.All())
        logged |= line == "Firebase remote config fetched (changed:True file:remote_v2.zip)";
    EXPECT_TRUE(logged);

    // The same candidate at the next refresh: no second download.
    ASSERT_TRUE(Refresh(*provider));
    EXPECT_EQ(server.Hits("/configs/remote_v2.zip"), 1);
    EXPECT_EQ(changes, 1);

    // A restart (a new world over the same data folder) starts on the downloaded configuration.
    provider.reset();
    {
        engine::World restartedWorld(MakeOptions());
        restartedWorld.SetDataPath(folder.path().string());
        // No download manager is passed: picking the start configuration needs only the
        // preferences and the data folder.
        auto restarted = TagConfigProvider::Create(&launch, std::make_shared<SimpleChecker>(), nullptr);
        EXPECT_EQ(Tag(*restarted, "name"), "\"remote\"");
        EXPECT_EQ(restarted->LoadedConfigData()->ConfigFile(), "remote_v2.zip");
    }
    // The nested world ended with the block above, so the main store is pointed back at the
    // preferences of the fixture's world, which is still in use during TearDown.
    engine::PreferenceStore::SetMain(&world.Preferences());
}

TEST_F(TagConfigProviderTest, CandidateAlreadyInUseIsNotDownloaded) {
    CheckFirebase();
    // The cached name equals the file name of the offered address, and that match alone makes the
    // candidate count as already in use.
    WriteCache(REMOTE_TAGS);
    OfferRemote(ZipBuilder().Add("config.json", REMOTE_TAGS).Build());
    auto provider = MakeProvider();
    int changes = 0;
    auto subscription = provider->Changed().Add([&] { ++changes; });
    ASSERT_TRUE(Refresh(*provider));
    EXPECT_EQ(server.Hits("/configs/remote_v2.zip"), 0);
    EXPECT_EQ(changes, 0);
    // The analytics event is sent only for a change, while the log line below is written either
    // way, with changed:False.
    EXPECT_EQ(analytic->Find("firebase_remote_config_fetched"), nullptr);
    // The loaded data still takes over the address and description of the chosen candidate,
    // details that a start from the cache does not know.
    EXPECT_EQ(provider->LoadedConfigData()->ConfigUrl, server.Url("/configs/remote_v2.zip"));
    EXPECT_EQ(provider->LoadedConfigData()->Description, "v2");
    bool logged = false;
    for (const auto& line : log.All())
        logged |= line == "Firebase remote config fetched (changed:False file:remote_v2.zip)";
    EXPECT_TRUE(logged);
}

TEST_F(TagConfigProviderTest, BrokenDownloadsLeaveTheConfigurationInUse) {
    CheckFirebase();
    // Valid tags, used for the dropped and slow answers, so that the transfer is the only thing
    // that can go wrong there.
    std::string json = R"({"required_tag": 1, "name": "remote"})";
    server.ServeStatus("/missing.zip", 404);
    server.ServeBytes("/garbage.zip", ZipBuilder::Bytes("this is no archive"));
    server.ServeBytes("/empty.zip", ZipBuilder::EmptyArchive());
    // Leading blanks are legal JSON, so the padded text would be accepted if it arrived whole.
    server.ServeDropped("/dropped.zip", ZipBuilder().Add("c.json", std::string(100000, ' ') + json).Build());
    server.ServeSlow("/slow.zip", ZipBuilder().Add("c.json", json).Build());
    server.ServeBytes("/badjson.zip", ZipBuilder().Add("c.json", "{\"name\": ").Build());
    server.ServeBytes("/missingtag.zip", ZipBuilder().Add("c.json", R"({"name": "remote"})").Build());

    struct Case {
        std::string path;
        std::string logged;  // the error line's start
        std::string reported;
    };
    // The messages show how far a candidate got. Transfer failures quote the full address,
    // unreadable archives only the file name, and both use "config_error". An archive that unpacks
    // to unacceptable tags is reported as "error_firebase_wrong_config".
    std::vector<Case> cases = {
        {"/missing.zip", "[UNGROUPED] config_error " + server.Url("/missing.zip") + " HTTP/1.1 404",
         "config_error"},
        {"/garbage.zip", "[UNGROUPED] config_error garbage.zip Not a zip archive", "config_error"},
        {"/empty.zip", "[UNGROUPED] config_error empty.zip The archive has no entries", "config_error"},
        {"/dropped.zip", "[UNGROUPED] config_error " + server.Url("/dropped.zip") + " ", "config_error"},
        {"/slow.zip", "[UNGROUPED] config_error " + server.Url("/slow.zip") + " Request timeout",
         "config_error"},
        {"/badjson.zip", "[UNGROUPED] Firebase wrong config: badjson.zip", "error_firebase_wrong_config"},
        {"/missingtag.zip", "[UNGROUPED] Firebase wrong config: missingtag.zip",
         "error_firebase_wrong_config"},
    };
    auto provider = MakeProvider();
    // Replaces the 5 seconds set by MakeProvider, so the slow answer times out quickly.
    provider->SetDownloadTimeout(0.5);
    int changes = 0;
    auto subscription = provider->Changed().Add([&] { ++changes; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log.Clear();
        analytic->errors.clear();
        Serve({{"tag_configs", TagConfigs({server.Url(c.path)})}});
        // Refresh returns true here although the download fails: it tells that loading ended, not
        // that it succeeded.
        ASSERT_TRUE(Refresh(*provider));
        bool found = false;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        for (const auto& line : log.Errors()) found |= line.rfind(c.logged, 0) == 0;
        EXPECT_TRUE(found) << testing::PrintToString(log.Errors());
        EXPECT_TRUE(analytic->HasError(c.reported)) << testing::PrintToString(analytic->errors);
        EXPECT_EQ(Tag(*provider, "name"), "\"builtin\"");
        EXPECT_EQ(provider->LoadedConfigData()->ConfigFile(), BUILT_IN_NAME);
        EXPECT_EQ(Pref(), "<absent>");
        EXPECT_FALSE(std::filesystem::exists(CachedPath()));
    }
    EXPECT_EQ(changes, 0);
    // Events are not cleared between cases and Find returns the earliest one. That it is
    // badjson.zip shows that the five transfer and archive failures before it did not send this
    // event.
    const auto* rejected = analytic->Find("firebase_remote_fetched_error");
    ASSERT_NE(rejected, nullptr);
    ASSERT_EQ(rejected->parameters.size(), 4u);
    EXPECT_EQ(std::get<std::string>(rejected->parameters[1].second), "badjson.zip");
    EXPECT_FALSE(std::get<std::string>(rejected->parameters[3].second).empty());

    // A rejected candidate is downloaded again at the next refresh.
    int before = server.Hits("/missingtag.zip");
    ASSERT_TRUE(Refresh(*provider));
    EXPECT_EQ(server.Hits("/missingtag.zip"), before + 1);
    server.ReleaseSlow();
}

TEST_F(TagConfigProviderTest, FailedSaveKeepsTheOldConfiguration) {
    CheckFirebase();
    OfferRemote(ZipBuilder().Add("config.json", REMOTE_TAGS).Build());
    // A folder where the cached file should be: the write cannot replace it.
    std::filesystem::create_directories(folder / TagConfigProvider::FILE_NAME / "blocker");
    auto provider = MakeProvider();
    int changes = 0;
    auto subscription = provider->Changed().Add([&] { ++changes; });
    ASSERT_TRUE(Refresh(*provider));
    // Saving comes before switching. When the write fails, the tags, the stored name and the
    // loaded data stay as they were and no handler runs.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Tag(*provider, "name"), "\"builtin\"");
    EXPECT_EQ(Pref(), "<absent>");
    EXPECT_EQ(provider->LoadedConfigData()->ConfigFile(), BUILT_IN_NAME);
    EXPECT_TRUE(
        log.ContainsError("[UNGROUPED] config_error remote_v2.zip Failed to write the tag configuration"))
        << testing::PrintToString(log.Errors());
}

TEST_F(TagConfigProviderTest, FailingChangedHandlerIsReportedAndTheNewConfigurationStays) {
    CheckFirebase();
    OfferRemote(ZipBuilder().Add("config.json", REMOTE_TAGS).Build());
    auto provider = MakeProvider();
    // Runs after the new tags are saved and in use, so the exception is reported under
    // config_error and nothing is rolled back.
    auto subscription = provider->Changed().Add([] { throw std::runtime_error("handler broke"); });
    ASSERT_TRUE(Refresh(*provider));
    EXPECT_TRUE(log.ContainsError("[UNGROUPED] config_error remote_v2.zip handler broke"));
    EXPECT_TRUE(analytic->HasError("config_error: handler broke"));
    EXPECT_EQ(Tag(*provider, "name"), "\"remote\"");
    EXPECT_EQ(Pref(), "remote_v2.zip");
}

TEST_F(TagConfigProviderTest, ForcedLoadDownloadsTheGivenArchive) {
    server.ServeBytes("/forced/special.zip", ZipBuilder().Add("c.json", REMOTE_TAGS).Build());
    auto provider = MakeProvider();
    // The query is not part of the stored name: "special.zip?x=1" becomes "special.zip".
    // CheckFirebase is not called, because a forced load does not depend on the remote
    // configuration.
    provider->ForceLoadConfig(server.Url("/forced/special.zip?x=1"));
    // Waits for the stored name, which appears only once the downloaded tags are accepted and
    // saved.
    ASSERT_TRUE(testsupport::StepUntil(world, [&] { return Pref() == "special.zip"; }));
    EXPECT_EQ(Tag(*provider, "name"), "\"remote\"");
    EXPECT_EQ(provider->LoadedConfigData()->ConfigFile(), "special.zip");
    // A description belongs to a candidate of the remote list, and a forced load has none.
    EXPECT_EQ(provider->LoadedConfigData()->Description, "");
}

// Only https is fetched, plain http only from this machine; the address must be a text.
TEST_F(TagConfigProviderTest, AddressesThatAreNotHttpsOrLocalAreRefused) {
    const std::vector<std::uint8_t> archive = ZipBuilder().Add("c.json", REMOTE_TAGS).Build();
    server.ServeBytes("/forced/special.zip", archive);
    auto provider = MakeProvider();
    const std::string local = server.Url("/forced/special.zip");
    // In the fourth address the part before "@" is user information and the host is example.com,
    // so a check of the address's beginning would be fooled. The last one is the accepted local
    // address with a blank and more text added.
    for (const std::string& url :
         {std::string("file://") + CachedPath(), std::string("http://example.com/c.zip"), std::string("ftp://h/c.zip"),
          std::string("http://127.0.0.1@example.com/c.zip"), std::string("c.zip"), local + " x"}) {
        SCOPED_TRACE(url);
        log.Clear();
        provider->ForceLoadConfig(url);
        // Gives a download that was wrongly started some frames to show itself before the tags are
        // checked.
        world.StepFrames(3, 0.1);
        EXPECT_TRUE(log.ContainsError("the address is refused")) << testing::PrintToString(log.Errors());
        EXPECT_EQ(Tag(*provider, "name"), "\"builtin\"");
    }
    // The unmodified local address works on the same provider, so the refusals above were due to
    // the addresses and left nothing blocked.
    provider->ForceLoadConfig(local);
    ASSERT_TRUE(testsupport::StepUntil(world, [&] { return Pref() == "special.zip"; }));

    // A number is not an address, even though texts accept numbers elsewhere.
    CheckFirebase();
    Serve({{"tag_configs", R"({"all_configs": [{"URL": 2130706433}]})"}});
    log.Clear();
    ASSERT_TRUE(Refresh(*provider));
    EXPECT_TRUE(log.ContainsError("The URL of a configuration is not a text"));
}

// A remote value is logged as an excerpt, never whole.
TEST_F(TagConfigProviderTest, ALongRemoteValueIsCutInTheLog) {
    CheckFirebase();
    auto provider = MakeProvider();
    // Five megabytes of text that is not JSON, so the parse error has a very long value to report.
    Serve({{"tag_configs", std::string(5 * 1024 * 1024, 'x')}});
    ASSERT_TRUE(Refresh(*provider));
    EXPECT_TRUE(log.ContainsError("[UNGROUPED] firebase_tag_configs_error jsonText xxxx"));
    // Looks at the whole log, not just the errors, as an ordinary line could quote the value too.
    for (const auto& line : log.All()) EXPECT_LT(line.size(), 2000u) << line.substr(0, 200);
}

TEST_F(TagConfigProviderTest, ChoosesTheFirstCandidateThatFitsThePlayer) {
    CheckFirebase();
    auto provider = MakeProvider();
    // A limit may be missing, as in the first two entries, or empty, as in the third; either way
    // it does not restrict. The creation time limit is given as text, like the version.
    Json items = Json::array({
        {{"MaxAppVersion", "1.3"}, {"URL", server.Url("/first.zip")}, {"Description", "first"}},
        {{"MaxUserCreationTime", "1600000000"}, {"URL", server.Url("/early.zip")}, {"Description", "early"}},
        {{"MaxAppVersion", ""},
         {"MaxUserCreationTime", ""},
         {"URL", server.Url("/any.zip")},
         {"Description", "any"}},
    });
    Serve({{"tag_configs", Json{{"all_configs", items}}.dump()}});
    // The refresh activates the list; the archive it then asks for is not served.
    ASSERT_TRUE(Refresh(*provider));

    struct Case {
        const char* version;
        std::int64_t launch;
        const char* chosen;
    };
    // Limits include their own value: 1.3 fits "first" and a launch at 1600000000 fits "early".
    // Version 1.4 with launch 1700000000 exceeds both and gets "any". Version 1.2.9 with launch
    // 1500000000 fits all three, and list order decides for "first".
    for (Case c : {Case{"1.4", 1'700'000'000, "any"}, Case{"1.3", 1'700'000'000, "first"},
                   Case{"1.2.9", 1'500'000'000, "first"}, Case{"1.4", 1'500'000'000, "early"},
                   Case{"1.4", 1'600'000'000, "early"}}) {
        SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.launch));
        SetApplication(c.version);
        // The provider holds a pointer to launch, so the new value counts without creating another
        // provider.
        launch.value = c.launch;
        // Chooses from the values activated above; no new fetch is needed for each case.
        auto item = provider->GetFirebaseConfigItem();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Description, c.chosen);
    }
}

TEST_F(TagConfigProviderTest, MalformedCandidateListsChooseNothing) {
    CheckFirebase();
    auto provider = MakeProvider();
    struct Case {
        std::optional<std::string> tagConfigs;
        const char* logged;
    };
    // The cases run from no value at all to a well-formed list that has no match, since 1.4 is
    // above its limit of 1.0. An unreadable version or time is an error of the list, not an entry
    // to skip quietly.
    std::vector<Case> cases = {
        {std::nullopt, "[UNGROUPED] firebase_tag_configs_error jsonText  tag_configs not found"},
        {"not json", "[UNGROUPED] firebase_tag_configs_error jsonText not json "},
        {"[1]", "[UNGROUPED] firebase_tag_configs_error jsonText [1] "},
        {R"({"other": 1})",
         "[UNGROUPED] firebase_tag_configs_error jsonText {\"other\": 1} all_configs not found"},
        {R"({"all_configs": [{"MaxAppVersion": "one.two", "URL": "http://h/a.zip"}]})",
         "[UNGROUPED] firebase_tag_configs_error jsonText"},
        {R"({"all_configs": [{"MaxUserCreationTime": "soon", "URL": "http://h/a.zip"}]})",
         "[UNGROUPED] firebase_tag_configs_error jsonText"},
        {R"({"all_configs": [{"MaxAppVersion": "1.0", "URL": "http://h/a.zip"}]})",
         "[UNGROUPED] config_error_no_item_for_user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // Serving an empty set leaves the key out, which differs from serving an empty text.
        if (c.tagConfigs)
            Serve({{"tag_configs", *c.tagConfigs}});
        else
            Serve({});
        log.Clear();
        ASSERT_TRUE(Refresh(*provider));
        bool found = false;
        for (const auto& line : log.Errors()) found |= line.rfind(c.logged, 0) == 0;
        EXPECT_TRUE(found) << testing::PrintToString(log.Errors());
        // Also expected after a malformed list: its own error comes in addition to this one, not
        // instead of it.
        EXPECT_TRUE(log.ContainsError("[UNGROUPED] config_error_no_item_for_user"));
        // Without a chosen candidate the loaded data becomes empty while the tags stay in use, so
        // code must test it before dereferencing.
        EXPECT_FALSE(provider->LoadedConfigData());
        EXPECT_EQ(Tag(*provider, "name"), "\"builtin\"");
        bool logged = false;
        for (const auto& line : log.All())
            logged |= line == "Firebase remote config fetched (changed:False file:data == null)";
        EXPECT_TRUE(logged);
    }
}

TEST_F(TagConfigProviderTest, FacebookModeFollowsEveryActivation) {
    CheckFirebase();
    auto provider = MakeProvider();
    struct Case {
        std::optional<std::string> mode;
        bool disabled;
    };
    // The mode is off for "disabled" anywhere in the text and for "10" and "0", and on for "on",
    // an empty text and a missing value. The expected results alternate, so a refresh that kept
    // the previous mode would fail.
    for (Case c : {Case{"disabled", true}, Case{"on", false}, Case{"10", true}, Case{"", false},
                   Case{"mode_disabled_now", true}, Case{std::nullopt, false}, Case{"0", true}}) {
        SCOPED_TRACE(c.mode.value_or("<absent>"));
        std::map<std::string, std::string> values;
        if (c.mode) values["facebook_current_mode"] = *c.mode;
        Serve(values);
        ASSERT_TRUE(Refresh(*provider));
        EXPECT_EQ(FacebookManager::IsDisabled(), c.disabled);
        // The default is the opposite of the expected value, so a key that was never saved fails
        // the check as well.
        EXPECT_EQ(PersistenceManager::GetBool(FacebookManager::FACEBOOK_DISABLED_MODE_KEY, !c.disabled),
                  c.disabled);
    }
}

TEST_F(TagConfigProviderTest, RemoteValuesAreAbsentUntilTheFirstActivation) {
    CheckFirebase();
    Serve({{"greeting", "hello"}, {"broken", "x"}});
    auto provider = MakeProvider();
    std::string value = "stale";
    // Serving a value is not enough, since nothing has been fetched or activated yet. The failed
    // lookup also clears the output, so "stale" does not remain.
    EXPECT_FALSE(provider->TryGetValueFromFirebase("greeting", value));
    EXPECT_EQ(value, "");
    int activations = 0;
    auto subscription = provider->FirebaseActivated().Add([&] { ++activations; });
    ASSERT_TRUE(Refresh(*provider));
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(provider->TryGetValueFromFirebase("greeting", value));
    EXPECT_EQ(value, "hello");
    EXPECT_FALSE(provider->TryGetValueFromFirebase("absent", value));

    // The value was activated but now fails when read. The lookup turns that into false, an empty
    // output and an error report, and does not throw.
    remote->FailValue("broken", "value unreadable");
    EXPECT_FALSE(provider->TryGetValueFromFirebase("broken", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(analytic->HasError("frm_error_try_get_value: value unreadable"));
}

TEST_F(TagConfigProviderTest, OnlyTheNewestFetchAndActivationCount) {
    CheckFirebase();
    Serve({{"greeting", "hello"}});
    auto provider = MakeProvider();
    int activations = 0;
    auto subscription = provider->FirebaseActivated().Add([&] { ++activations; });

    // The first fetch is held; a second one (a direct Load) overtakes it.
    remote->ScriptNextFetch({.hold = true});
    provider->Load();
    provider->Load();
    ASSERT_TRUE(testsupport::StepUntil(world, [&] { return !provider->IsLoading(); }));
    EXPECT_EQ(remote->FetchCount(), 2u);
    EXPECT_EQ(remote->ActivateCount(), 1u);
    // Lets the overtaken fetch complete and then steps frames, so that a wrong reaction to it
    // would show in the counts.
    remote->ReleaseHeld();
    remote->WaitForIdle();
    Frames(5, 0.0);
    EXPECT_EQ(remote->ActivateCount(), 1u);  // the stale fetch leads nowhere
    EXPECT_EQ(activations, 1);

    // The same for an activation: the held one completes last and is ignored.
    remote->ScriptNextActivate({.hold = true});
    provider->Load();
    // The held activation must have begun before the next Load. Otherwise that Load would overtake
    // the fetch, which is the case already tested above.
    ASSERT_TRUE(testsupport::StepUntil(world, [&] { return remote->ActivateCount() == 2u; }));
    provider->Load();
    ASSERT_TRUE(testsupport::StepUntil(world, [&] { return activations == 2; }));
    remote->ReleaseHeld();
    remote->WaitForIdle();
    Frames(5, 0.0);
    EXPECT_EQ(activations, 2);
    EXPECT_FALSE(provider->IsLoading());
}

TEST_F(TagConfigProviderTest, FailedFetchStillLeadsToActivationAndChoice) {
    CheckFirebase();
    auto provider = MakeProvider();
    // A failed fetch does not end the refresh. Activation still runs on whatever is there, and
    // with no list offered the choice finds no candidate.
    remote->ScriptNextFetch({.fail = true, .error = "no network"});
    ASSERT_TRUE(Refresh(*provider));
    EXPECT_EQ(remote->ActivateCount(), 1u);
    EXPECT_TRUE(log.ContainsError("[UNGROUPED] config_error_no_item_for_user"));
}

TEST_F(TagConfigProviderTest, NothingIsFetchedWhileDownloadsAreImpossibleOrFirebaseIsMissing) {
    auto provider = MakeProvider();
    // Load declines at once, so IsLoading is false without stepping a frame.
    provider->Load();  // Firebase not checked yet
    EXPECT_FALSE(provider->IsLoading());
    CheckFirebase();
    // Set after the Firebase check, so the missing network is the only obstacle left for the
    // second Load.
    engine::Application::State().internetReachability = engine::NetworkReachability::NotReachable;
    provider->Load();
    EXPECT_FALSE(provider->IsLoading());
    EXPECT_EQ(remote->FetchCount(), 0u);
    // The event belongs to a fetch that really starts, so declined loads leave no trace in the
    // analytics.
    EXPECT_EQ(analytic->Find("fetch_firebase_remote_config"), nullptr);
}
