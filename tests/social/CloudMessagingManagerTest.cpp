/*
 * Feeds push messages to a CloudMessagingManager and checks what they do to the player's balances,
 * the popups, the opened links, the log and the analytics. A message usually enters through the
 * shared messaging service, which passes it on from its own thread. WaitForIdle lets that thread
 * finish, and Frames then runs the main loop, where the manager handles the message. Checks placed
 * between those two steps show that nothing has changed yet. The random-value test calls
 * HandleNotification directly and needs neither step. Many tests first move a balance to a known
 * value, or read it, because the profile's starting amounts are not assumed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "analytics/Analytic.h"
#include "core/Dispatcher.h"
#include "core/Persistence.h"
#include "engine/storage/PreferenceStore.h"
#include "core/GameContext.h"
#include "core/config/BingoConfig.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "player/Player.h"
#include "services/messaging/PushMessaging.h"
#include "social/CloudMessagingManager.h"
#include "social/GrantBounds.h"
#include "support/RecordingAnalytic.h"
#include "support/Watchdog.h"
#include "ui/PopupsFixture.h"

namespace {

// Messages fed through the push stand-in reach a manager over a real profile and popups manager.
class CloudMessagingManagerTest : public PopupsTest {
protected:
    // Builds from the bottom up: the player is initialized from the config, and the manager takes
    // the player as a constructor argument, so both must exist first. The messaging service is
    // reset before the manager attaches to it, and the last wait lets the work started by that
    // attachment finish before a test body sends anything.
    CloudMessagingManagerTest() {
        PersistenceManager::SetPersistence(std::make_unique<PreferenceStorePersistance>(world.Preferences()));
        tags = std::make_unique<LocalTagConfigProvider>(*engine::TextResources::Load("Configuration/TagConfig"));
        config = std::make_shared<BingoConfig>();
        config->Initialize(*tags);
        GameContext::SetBingoConfig(config);
        Dispatcher::Initialize();
        player = engine::GameObject::Create("Player")->AddComponent<Player>();
        player->Initialize(*config, false);
        messaging.Reset();
        cloud = std::make_unique<CloudMessagingManager>(player, manager);
        cloud->InitializeMessagingService();
        messaging.WaitForIdle();
    }
    // The manager goes first, while the player and the popups manager it was given still exist.
    // The rest clears process-wide state: queued dispatcher calls, the game context and the
    // persistence would otherwise carry over into the next test.
    ~CloudMessagingManagerTest() override {
        cloud.reset();
        messaging.Reset();
        Dispatcher::ClearPending();
        GameContext::Reset();
        PersistenceManager::SetPersistence(nullptr);
    }
    // Delivered on the messaging thread, handled on the main loop a frame later.
    void Deliver(CloudMessagingManager::Data data) {
        messaging.Receive({"m", std::move(data)});
        // The wait has to come before the frames. Otherwise the frames could run out before the
        // messaging thread has handed the message over, and the checks that follow would see no
        // change.
        messaging.WaitForIdle();
        Frames(3);
    }

    // One instance serves the whole process and outlives each test, which is why both the
    // constructor and the destructor reset it.
    services::PushMessaging& messaging = services::PushMessaging::Instance();
    std::unique_ptr<LocalTagConfigProvider> tags;
    std::shared_ptr<BingoConfig> config;
    // A component of the game object created in the constructor; the fixture never deletes it.
    Player* player = nullptr;
    std::unique_ptr<CloudMessagingManager> cloud;
};

TEST_F(CloudMessagingManagerTest, BalancesAndLevelsChangeOnTheMainLoopOnly) {
    EXPECT_EQ(CloudMessagingManager::DeviceId(), "local-push-device");
    // Adding the difference sets the balance to exactly 1200 whatever the profile started with.
    player->AddCoins(1200 - player->Coins(), std::nullopt, false);
    messaging.Receive({"m", {{"SetCoins", "500"}, {"AddLevel", "2"}, {"SetLevel", "10"}, {"AddWildCell", "3"},
                             {"SetDoubleXp", "9"}, {"PuzzleClassic", "3"}, {"PuzzleOther", "many"}}});
    messaging.WaitForIdle();
    EXPECT_EQ(player->Coins(), 1200);  // nothing yet: the messaging thread only handed it over
    Frames(3);
    EXPECT_EQ(player->Coins(), 500);
    // The message holds both AddLevel 2 and SetLevel 10. Ending at 10 instead of 12 shows that the
    // set is applied after the add.
    EXPECT_EQ(player->Experience().Level(), 10);
    EXPECT_EQ(player->GetPowerupsCount(PowerUpType::DoubleXp), 9);
    // The 3 that was sent reads back as 7, binary 111: three low bits set, not the plain number.
    EXPECT_EQ(player->GetPuzzlesValue("Classic"), 7);
    EXPECT_EQ(player->GetPuzzlesValue("Other"), 0);
    EXPECT_GT(cloud->LastCloudMessagingTime(), 0);
}

TEST_F(CloudMessagingManagerTest, ABadOrAbsurdValueStopsTheMessageWhereItStands) {
    struct Case {
        const char* key;
        const char* value;
    };
    // The values fail in different ways: text that is no number, negative results, and numbers
    // that are too large. 2000000000 still fits a signed 32-bit integer, so it has to be refused
    // by its range and not by the parser.
    for (const Case& c : {Case{"AddCoins", "lots"}, Case{"AddCoins", "-999999999"}, Case{"SetCoins", "-5"},
                          Case{"SetBingoChips", "2147483647999"}, Case{"SetLevel", "-3"}, Case{"AddLevelVIP", "2000000000"},
                          Case{"SetWildCell", "-1"}, Case{"AddChestCell", "-100000"}, Case{"PuzzleClassic", "40"}}) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Read again for each case, because the AddLevel of earlier cases stays applied and raises
        // the level by one each time.
        std::int64_t coins = player->Coins(), chips = player->Bingo();
        int level = player->Experience().Level();
        engine::LogCapture log;
        // The bad pair travels with a good level before it and a box and a link to be handled
        // after it. One message thus shows both what is kept and what is dropped.
        Deliver({{"AddLevel", "1"}, {c.key, c.value}, {"MessageBoxText", "Hi"}, {"Url", "https://example.org/"}});
        EXPECT_TRUE(log.ContainsError("[NOTIFICATIONS] Failed to read Notification message:"));
        EXPECT_EQ(player->Experience().Level(), level + 1);  // applied before the bad key
        EXPECT_EQ(player->Coins(), coins);
        EXPECT_EQ(player->Bingo(), chips);
        EXPECT_GE(player->GetPowerupsCount(PowerUpType::WildCell), 0);
        EXPECT_TRUE(shownNames.empty());
        EXPECT_TRUE(world.App().openedUrls.empty());
    }
}

TEST_F(CloudMessagingManagerTest, LinksOpenOnlyOverHttpsOrTheStore) {
    for (const char* url : {"http://example.org/", "file:///etc/passwd", "javascript:alert(1)", "intent://x", ""})
        Deliver({{"Url", url}});
    // Opened links accumulate over the five deliveries, so one check at the end covers them
    // together.
    EXPECT_TRUE(world.App().openedUrls.empty());
    Deliver({{"Url", "https://example.org/news"}});
    Deliver({{"Url", "market://details?id=com.maker.bingo"}});
    EXPECT_EQ(world.App().openedUrls,
              (std::vector<std::string>{"https://example.org/news", "market://details?id=com.maker.bingo"}));
}

TEST_F(CloudMessagingManagerTest, TheBoxGrantsItsRewardWhenItClosesAndAnOpenedMessageIsHandledOnce) {
    std::int64_t coins = player->Coins();
    CloudMessagingManager::Data data{{"MessageBoxText", "A gift"}, {"MessageBoxReward", R"({"Coins":"250"})"}};
    Deliver(data);
    // Same id and same contents as the message just delivered, as when a user taps a notification
    // that the running game has already handled.
    messaging.Open({"m", data});
    messaging.WaitForIdle();
    Frames(3);
    ASSERT_EQ(shownNames.size(), 1u);  // the opened copy of the received message is not handled again
    // The box is still open here, so its 250 coins must not have arrived yet.
    EXPECT_EQ(player->Coins(), coins);
    EXPECT_TRUE(manager->HideCurrentPopupWithEscapeButton());
    Frames(3);
    EXPECT_EQ(player->Coins(), coins + 250);

    // A message never received while running is handled when opened.
    messaging.Open({"n", {{"AddCoins", "5"}}});
    messaging.WaitForIdle();
    Frames(3);
    // 250 from the box plus 5 from the opened message.
    EXPECT_EQ(player->Coins(), coins + 255);
}

TEST_F(CloudMessagingManagerTest, AFileFeedsMessagesAndGarbageChangesNoBalance) {
    // The process id in the name keeps test runs working at the same time from sharing one file.
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("push-" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(path);
        // The two entries differ on purpose: the first has no kind and gives its amount as a
        // string, the second names a kind and gives a bare number. Both must be applied.
        out << R"([{"data": {"AddCoins": "10"}}, {"kind": "invisible", "data": {"AddBingoChips": 4}}])";
    }
    std::int64_t coins = player->Coins(), chips = player->Bingo();
    ASSERT_TRUE(messaging.Feed(path));
    std::filesystem::remove(path);
    {
        // A FIFO in the file's place is no file of messages: refused at once instead of waiting for a writer.
        testsupport::Watchdog watchdog("Feeding a FIFO");
        // mkfifo fails if the path exists, so this relies on the JSON file having been removed
        // above.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        engine::LogCapture log;
        EXPECT_FALSE(messaging.Feed(path));
        EXPECT_TRUE(log.ContainsError("it is a FIFO, not a regular file"));
        std::filesystem::remove(path);
    }
    messaging.WaitForIdle();
    Frames(3);
    // The first file's two messages still arrive in full, undisturbed by the refused FIFO.
    EXPECT_EQ(player->Coins(), coins + 10);
    EXPECT_EQ(player->Bingo(), chips + 4);

    // Generated messages of balance keys with values that are not sane numbers.
    const char* keys[] = {"AddCoins", "SetCoins", "AddBingoChips", "SetBingoChips", "SetLevel", "AddMoneyCell",
                          "SetInstantBingo", "PuzzleClassic", "AddPurchase", "MessageBoxReward", "FreeCoins"};
    const char* values[] = {"", " ", "-", "1e9", "0x10", "99999999999", "-2147483648", "NaN", "{}", "[1,", "%00",
                            "12abc", "\xff\xfe"};
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(11);
    engine::LogCapture quiet;
    coins = player->Coins();
    chips = player->Bingo();
    for (int i = 0; i < 300; ++i) {
        CloudMessagingManager::Data data;
        // Keys may be drawn twice, and a later value then replaces the earlier one, so a message
        // carries one to three pairs.
        for (int k = 0; k < 3; ++k) data[keys[random() % std::size(keys)]] = values[random() % std::size(values)];
        // Called directly on this thread, so the balances can be checked at once without waiting
        // or running frames.
        cloud->HandleNotification(data);
        ASSERT_GE(player->Coins(), 0);
        ASSERT_GE(player->Bingo(), 0);
        for (PowerUpType type : {PowerUpType::MoneyCell, PowerUpType::InstantBingo})
            ASSERT_GE(player->GetPowerupsCount(type), 0);
    }
    // Compared with the amounts read before the loop, so even a small change in any one of the 300
    // rounds would show unless another cancelled it.
    EXPECT_EQ(player->Coins(), coins);
    EXPECT_EQ(player->Bingo(), chips);
}

TEST_F(CloudMessagingManagerTest, TheBoxShowsAtMostAFewThousandBytesOfEachTextCutBetweenCharacters) {
    // Three-byte characters, so the limit falls inside one.
    std::string text;
    while (text.size() < 1'000'000) text += "日本語 text ";
    const std::string title(5000, 'T');
    // 8 + 6000 + 2 = 6010 bytes, with the two-byte character at the very end, far beyond the cut.
    // This text and the title are therefore cut among single-byte characters, unlike the message
    // text.
    const std::string button = "Collect " + std::string(6000, 'e') + "é";
    engine::LogCapture log;
    Deliver({{"MessageBoxText", text}, {"MessageBoxTitle", title}, {"MessageBoxButton", button}});
    PopupController* popup = manager->GetCurrentPopup();
    ASSERT_NE(popup, nullptr);
    struct Shown {
        const char* label;
        // A reference, so the message text of a million bytes is not copied; the strings outlive
        // the loop.
        const std::string& sent;
    };
    for (const Shown& shown : {Shown{"Window/Message", text}, Shown{"Window/Title", title}, Shown{"Window/Ok/Label", button}}) {
        SCOPED_TRACE(shown.label);
        const std::string printed = Text(popup, shown.label);
        EXPECT_LE(printed.size(), CloudMessagingManager::MAX_TEXT_BYTES);
        // A UTF-8 character takes at most 4 bytes, so stepping back to its start gives up at most
        // 3 bytes of the limit.
        EXPECT_GT(printed.size(), CloudMessagingManager::MAX_TEXT_BYTES - 4);
        EXPECT_EQ(shown.sent.compare(0, printed.size(), printed), 0);
        // The cut falls before the first byte of a character.
        EXPECT_NE(static_cast<unsigned char>(shown.sent[printed.size()]) & 0xC0, 0x80);
    }
    // Each matching line adds 1, and one warning is expected for each of the three texts.
    int warnings = 0;
    for (const std::string& line : log.All()) warnings += line.find("bytes is cut to") != std::string::npos;
    EXPECT_EQ(warnings, 3);

    // Texts of a sane length are shown whole.
    EXPECT_TRUE(manager->HideCurrentPopupWithEscapeButton());
    Frames(3);
    Deliver({{"MessageBoxText", "Hello"}, {"MessageBoxTitle", "News"}});
    popup = manager->GetCurrentPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Text(popup, "Window/Message"), "Hello");
    EXPECT_EQ(Text(popup, "Window/Title"), "News");
}

// The analytics calls and the threads they came on.
class ThreadRecordingAnalytic : public testsupport::RecordingAnalytic {
public:
    // Takes the lock before recording, since a call could come from the messaging thread while the
    // test is reading.
    void SendEvent(const std::string& eventName, const AnalyticParameters* parameters) override {
        std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
        RecordingAnalytic::SendEvent(eventName, parameters);
    }
    // Guards the thread list and, through SendEvent, the events of the base class; readers in the
    // test lock it too.
    std::mutex mutex;
    std::vector<std::thread::id> threads;
};

TEST_F(CloudMessagingManagerTest, EveryMessageIsReportedAndHandledOnTheMainLoopInItsNextFrame) {
    auto analytic = std::make_shared<ThreadRecordingAnalytic>();
    Analytic::SetServices({analytic});
    const std::thread::id mainThread = std::this_thread::get_id();
    std::int64_t coins = player->Coins();
    // The amounts 1, 2 and 4 go in by three different routes. Leaving out any of them gives a
    // different sum, so a total of 7 accounts for the three.
    messaging.Receive({"a", {{"AddCoins", "1"}}});
    messaging.ReceiveInvisible({"b", {{"AddCoins", "2"}}});
    messaging.Open({"c", {{"AddCoins", "4"}}});
    messaging.WaitForIdle();
    {
        // The inner scope releases the lock before Frames runs. SendEvent then locks the same
        // mutex on this very thread, which would hang or worse if it were still held.
        std::lock_guard lock(analytic->mutex);
        EXPECT_TRUE(analytic->events.empty());  // the messaging thread reported nothing itself
    }
    EXPECT_EQ(player->Coins(), coins);
    Frames(3);
    Analytic::ClearServices();
    std::lock_guard lock(analytic->mutex);
    // The events must also come in the order in which the messages were sent.
    EXPECT_EQ(analytic->events, (std::vector<std::string>{"push_notification_received",
                                                          "push_notification_invisible_received",
                                                          "push_notification_opened"}));
    for (std::thread::id thread : analytic->threads) EXPECT_EQ(thread, mainThread);
    EXPECT_EQ(player->Coins(), coins + 7);
}

// Each kind a message box's reward can grant, held 1000 below its bound where it is a balance.
TEST_F(CloudMessagingManagerTest, TheBoxsRewardIsBoundedAsTheMessagesOwnCommandsAre) {
    constexpr std::int64_t balance = GrantBounds::MAX_BALANCE, count = GrantBounds::MAX_COUNT;
    // Run before each case, because a granted reward moves the balances. The differences may be
    // negative: after a grant of 1000 coins, the next call takes 1000 away.
    auto prepare = [&] {
        player->AddCoins(balance - 1000 - player->Coins(), std::nullopt, false);
        player->AddBingos(balance - 1000 - player->Bingo(), std::nullopt, false);
        player->AddKeys(count - 1000 - player->Keys(), std::nullopt, false);
        player->AddExtraTimes(count - 1000 - player->ExtraTimes(), std::nullopt, false);
        player->SetPowerupsCount(PowerUpType::WildCell, static_cast<std::int32_t>(count - 1000));
    };
    struct Holding {
        std::int64_t coins, bingos, keys, times, wildCells, autoDaubsTime, daubHintsTime;
        // Compares the whole snapshot, so a refused reward that still changed some other listed
        // holding is caught.
        bool operator==(const Holding&) const = default;
    };
    // The two times are not reset by prepare and may grow from case to case, so they are only
    // compared before and after one delivery.
    auto holding = [&] {
        return Holding{player->Coins(),
                       player->Bingo(),
                       player->Keys(),
                       player->ExtraTimes(),
                       player->GetPowerupsCount(PowerUpType::WildCell),
                       player->Purchases().AutoDaubsTime,
                       player->Purchases().DaubHintsTime};
    };
    auto powerups = [](std::int64_t n) {
        return R"({"Powerups": [{"Type": 4, "Count": )" + std::to_string(n) + "}]}";
    };
    auto amount = [](const char* key, std::int64_t n) {
        return std::string("{\"") + key + "\": " + std::to_string(n) + "}";
    };
    struct Case {
        std::string reward;
        bool granted;
    };
    std::vector<Case> cases;
    for (const char* key : {"Coins", "Bingos", "Keys", "Times"}) {
        cases.push_back({amount(key, -1), false});
        cases.push_back({amount(key, 0), true});
        cases.push_back({amount(key, 1000), true});  // reaches the bound
        // One more than the 1000 left below the bound.
        cases.push_back({amount(key, 1001), false});
        // The largest signed 32-bit number: added to a held amount in 32 bits, it would overflow.
        cases.push_back({amount(key, 2147483647), false});
    }
    for (const char* key : {"AutoDaubs", "DaubHints"}) {  // seconds: the amount alone is bounded
        cases.push_back({amount(key, -1), false});
        cases.push_back({amount(key, 0), true});
        // Passes at exactly the maximum, whatever time is already held.
        cases.push_back({amount(key, count), true});
        cases.push_back({amount(key, count + 1), false});
        cases.push_back({amount(key, 2147483647), false});
    }
    for (auto [n, granted] : {std::pair{-1, false}, {0, true}, {1000, true}, {1001, false}, {2147483647, false}})
        cases.push_back({powerups(n), granted});
    // A refused kind takes the others of the reward with it; random kinds count by their number.
    cases.push_back({R"({"Coins": 5, "Powerups": [{"Type": 4, "Count": -3}]})", false});
    // Each entry alone fits the 1000 of room, but 600 + 401 = 1001 does not, so the entries have
    // to be summed before the check.
    cases.push_back({R"({"Powerups": [{"Type": 4, "Count": 600}, {"Type": 4, "Count": 401}]})", false});
    cases.push_back({R"({"Powerups": [{"Type": 0, "Count": 1000001}]})", false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.reward);
        prepare();
        const Holding before = holding();
        engine::LogCapture log;
        Deliver({{"MessageBoxText", "A gift"}, {"MessageBoxReward", c.reward}});
        ASSERT_NE(manager->GetCurrentPopup(), nullptr);  // the box shows, with or without its reward
        EXPECT_TRUE(manager->HideCurrentPopupWithEscapeButton());
        Frames(3);
        // A granted case is checked here only for the absence of a refusal; the amounts really
        // added are checked after the loop.
        if (c.granted) {
            EXPECT_FALSE(log.ContainsError("MessageBoxReward refused"));
        } else {
            EXPECT_TRUE(log.ContainsError("[NOTIFICATIONS] MessageBoxReward refused"));
            EXPECT_EQ(holding(), before);
        }
    }
    prepare();
    // Two kinds in one reward, each landing exactly on its bound.
    Deliver({{"MessageBoxText", "A gift"}, {"MessageBoxReward", R"({"Coins": 1000, "Keys": 1000})"}});
    EXPECT_TRUE(manager->HideCurrentPopupWithEscapeButton());
    Frames(3);
    EXPECT_EQ(player->Coins(), balance);
    EXPECT_EQ(player->Keys(), count);

    // Checked again when the box closes: a balance that grew meanwhile refuses the reward then.
    prepare();
    Deliver({{"MessageBoxText", "A gift"}, {"MessageBoxReward", R"({"Bingos": 1000})"}});
    // Leaves 999 of room while the box is open, one less than the 1000 bingos it holds.
    player->AddBingos(1, std::nullopt, false);
    // Starts after the delivery, so the refusal it finds was logged while the box was closing.
    engine::LogCapture log;
    EXPECT_TRUE(manager->HideCurrentPopupWithEscapeButton());
    Frames(3);
    EXPECT_TRUE(log.ContainsError("MessageBoxReward refused"));
    // 1000 below the bound plus the single bingo added above, with nothing from the reward.
    EXPECT_EQ(player->Bingo(), balance - 999);
}

}  // namespace
