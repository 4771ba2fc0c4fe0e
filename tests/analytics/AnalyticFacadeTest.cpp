/*
 * Exercises the static Analytic facade as a whole: starting with and without consent, fanning
 * calls out to services, isolating failures, redacting text and creating the real adapters. Most
 * tests install RecordingService objects with SetServices, make facade calls and compare the
 * recorded strings in order. The service list is shared static state, and StartApplication can
 * empty it, so the order of installing, starting and sending matters. Flags and the stored backend
 * answer go through PersistenceManager, which lets a test imitate a later run.
 */
#include <gtest/gtest.h>

#include "AnalyticsFixture.h"
#include "engine/Debug.h"

using analytics_test::RecordingService;
using engine::LogCapture;

namespace {

// Installs no service by itself: a test that calls neither SetServices nor Create sees the facade
// in its empty state.
class FacadeTest : public analytics_test::AnalyticsTest {};

TEST_F(FacadeTest, WithoutConsentNothingReachesAServiceButUniqueEventsAreSpent) {
    auto service = std::make_shared<RecordingService>();
    Analytic::SetServices({service});
    // Starting in this mode empties the service list, so not even the start call is recorded and
    // the later sends find nobody to go to.
    Analytic::StartApplication(player, "", nullptr, ApplicationMode::WithoutConsent, nullptr);
    Analytic::SendEvent("lobby_open");
    Analytic::Purchase(1.99, "coins_1", "coins", "T-1", "USD");
    Analytic::ItemAcquired("Gift", 5, "coins", 10, false, std::nullopt);
    Analytic::SendUniqueEvent("rounds_played_1");
    EXPECT_TRUE(service->calls.empty());
    // The flag is stored under the event's own name even though no service received the event.
    EXPECT_TRUE(PersistenceManager::GetBool("rounds_played_1"));
    EXPECT_TRUE(Analytic::Services().empty());

    // A later run with consent never sends it.
    Analytic::SetServices({service});
    // The recorder is installed again, but the stored flag for rounds_played_1 blocks that event.
    // rounds_played_10 is new, so its first call goes out and its second is dropped.
    Analytic::SendUniqueEvent("rounds_played_1");
    Analytic::SendUniqueEvent("rounds_played_10");
    Analytic::SendUniqueEvent("rounds_played_10");
    EXPECT_EQ(service->calls, (std::vector<std::string>{"unique rounds_played_10"}));
}

TEST_F(FacadeTest, AFailingServiceIsLoggedAndTheOthersStillGetTheCall) {
    auto first = std::make_shared<RecordingService>("first");
    auto broken = std::make_shared<RecordingService>("broken", true);
    auto last = std::make_shared<RecordingService>("last");
    // The failing service stands in the middle on purpose: first shows that earlier calls are
    // kept, and last shows that the loop goes on after an exception.
    Analytic::SetServices({first, broken, last});
    LogCapture log;
    Analytic::StartApplication(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    Analytic::SendEvent("round_start");
    Analytic::Purchase(1.99, "coins_1", "coins", "T-1", "USD");
    Analytic::Login("P1", false, {});
    Analytic::VirtualCurrencyPayment("bingo_cards_by_bingo_chips", "card", 2, 20, "bingo_chips");
    Analytic::ItemAcquired("Gift", 5, "coins", 10, false, std::nullopt);
    EXPECT_EQ(last->calls, (std::vector<std::string>{"start P1", "event round_start", "purchase coins_1 1.99 USD x1",
                                                     "login P1", "payment bingo_cards_by_bingo_chips",
                                                     "acquired coins 5 Gift"}));
    EXPECT_EQ(first->calls, last->calls);
    // Messages are compared as whole strings, so wording and spacing count, including the two
    // spaces in the purchase line. Only the event message carries the event name. Login and
    // ItemAcquired add no error here.
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{"[ANALYTIC] Failed to Start analytic broken is down",
                                        "[ANALYTIC] Failed to send event round_start broken is down",
                                        "[ANALYTIC] Failed to Send Purchase analytic broken  broken is down",
                                        "[ANALYTIC] Failed to send VirtualCurrencyPayment event broken is down"}));
}

TEST_F(FacadeTest, TheStoredBackendAnswerIsSentOnceWithItsSecretsRedacted) {
    // Has to be stored before StartApplication, which picks the answer up from this key.
    PersistenceManager::SetString(
        "playfab_json_error",
        R"({"code":200,"data":{"SessionTicket":"ABCD-1234","PlayFabId":"P1","EntityToken":{"EntityToken":"tok"},"password": "hunter2"}})");
    auto service = std::make_shared<RecordingService>();
    Analytic::SetServices({service});
    LogCapture log;
    Analytic::StartApplication(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    // The start call comes first, then the stored answer as an event with one parameter.
    EXPECT_EQ(service->calls, (std::vector<std::string>{"start P1", "event playfab_json_error +1"}));
    // Removing the key is what limits the answer to one sending; the second start below finds
    // nothing and records only itself.
    EXPECT_FALSE(PersistenceManager::HasKey("playfab_json_error"));
    EXPECT_TRUE(log.All().empty());

    service->calls.clear();
    Analytic::StartApplication(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    EXPECT_EQ(service->calls, (std::vector<std::string>{"start P1"}));
}

// RedactSecrets works on plain text and needs no services, so this test uses no fixture.
TEST(RedactSecretsTest, TokensTicketsAndPasswordsNeverLeave) {
    struct Case {
        const char* answer;
        const char* redacted;
    };
    // Only values change; keys, spacing and other fields stay as they were. An object under
    // EntityToken is kept and the string inside it is replaced. The escaped quote in x\"y must not
    // end the value early, or the rest would stay behind. The number 12345 becomes a quoted
    // string. A value cut off before its closing quote is replaced up to the end of the text, and
    // text without such keys comes back unchanged.
    const Case cases[] = {
        {R"({"SessionTicket":"ABCD-1234","PlayFabId":"P1"})", R"({"SessionTicket":"[redacted]","PlayFabId":"P1"})"},
        {R"({"EntityToken": {"EntityToken": "x\"y", "TokenExpiration": "2024"}})",
         R"({"EntityToken": {"EntityToken": "[redacted]", "TokenExpiration": "[redacted]"}})"},
        {R"({"Password":12345,"ok":true})", R"({"Password":"[redacted]","ok":true})"},
        // A broken answer, cut in the middle of its ticket.
        {R"x({"data":{"SessionTicket":"ABCD-12)x", R"x({"data":{"SessionTicket":"[redacted]")x"},
        {"not json at all", "not json at all"},
    };
    for (const Case& c : cases) EXPECT_EQ(Analytic::RedactSecrets(c.answer), c.redacted) << c.answer;
}

TEST_F(FacadeTest, AdvancedReportsReachOnlyTheAdvancedServices) {
    // Implements only the basic interface. Both methods raise the same counter, so a report that
    // arrived as an ordinary event or as an error would show up too.
    class Plain : public IBingoAnalytic {
    public:
        int calls = 0;
        std::string Name() const override { return "plain"; }
        void SendEvent(const std::string&, const AnalyticParameters*) override { ++calls; }
        void SendError(const std::string&, std::exception_ptr) override { ++calls; }
    };
    auto plain = std::make_shared<Plain>();
    auto advanced = std::make_shared<RecordingService>();
    Analytic::SetServices({plain, advanced});
    // The facade picks out the advanced services from the mixed list itself; the recorder counts
    // as one and Plain does not.
    EXPECT_EQ(Analytic::AdvancedServices().size(), 1u);
    Analytic::ItemAcquired("shop", 100, "coins", 500, true, std::nullopt);
    Analytic::TutorialStep(3);
    EXPECT_EQ(plain->calls, 0);
    EXPECT_EQ(advanced->calls, (std::vector<std::string>{"acquired coins 100 shop"}));
}

// With no services and no adapter, each call returns quietly: nothing is thrown and nothing is
// logged at any level.
TEST_F(FacadeTest, NothingHappensBeforeCreateAndTheBugsnagOnlyCallNeedsTheAdapter) {
    LogCapture log;
    Analytic::SendEvent("early");
    Analytic::SendBugsnagEvent("early", nullptr);
    Analytic::LevelUp(2, {{"coins", 5}});
    EXPECT_FALSE(Analytic::HasServices());
    EXPECT_TRUE(log.All().empty());
}

TEST_F(FacadeTest, CreateMakesTheFiveAdaptersInOrderAndKeepsBugsnagWithoutConsent) {
    Analytic::Create(player);
    std::vector<std::string> names;
    for (const auto& service : Analytic::Services()) names.push_back(service->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"AppsflyerAnalytic", "FirebaseAnalytic", "FacebookAnalytic",
                                               "DevToDevAnalytic", "BugSnagAnalytic"}));
    ASSERT_EQ(Analytic::AdvancedServices().size(), 2u);
    // An assertion that stops the test, because the pointer is dereferenced at the end.
    ASSERT_NE(Analytic::BugSnagAnalytic(), nullptr);
    Analytic::StartApplication(player, "", nullptr, ApplicationMode::WithoutConsent, nullptr);
    // Dropping the services leaves BugSnagAnalytic() valid, since the facade reaches that adapter
    // apart from the list.
    EXPECT_TRUE(Analytic::Services().empty());
    // Never started, the reporter's adapter keeps what it gets.
    Analytic::SendBugsnagEvent("bundle_loaded", nullptr);
    EXPECT_EQ(Analytic::BugSnagAnalytic()->EventsQueue().Size(), 1u);
}

}  // namespace
