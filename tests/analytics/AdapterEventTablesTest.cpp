// What each queued service receives for the game's reports, sent through the facade as the game
// sends them: names, parameters and order, one table per service.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AnalyticsFixture.h"
#include "services/store/Store.h"

using services::ServiceJson;

namespace {

// These three return references to services shared by the whole process, so the checks below read
// the same record that the adapters write to.
services::AnalyticsService& firebase() { return services::AnalyticsService::Firebase(); }
services::AnalyticsService& devToDev() { return services::AnalyticsService::DevToDev(); }
services::BugsnagClient& bugsnag() { return services::BugsnagClient::Instance(); }

// The values cover what the services treat differently: note is empty and long has 300 characters.
// devtodev drops the first and cuts the second to 255, while Bugsnag must keep both whole. The
// order matters too, because the expected lines are compared as text and list the parameters as
// they stand here.
const AnalyticParameters kRoundParameters{{"room", std::string("Paris")}, {"cards", std::int64_t{4}},
                                          {"note", std::string()},        {"ratio", 0.5},
                                          {"vip", true},                  {"long", std::string(300, 'x')}};
// The level here is 9 while the level-up rows report 5, which keeps the two apart in the results:
// devtodev gets 5 as the level beside a balance that still says 9, and Bugsnag gets one set of
// values in which 5 has taken the place of 9. With equal numbers a mix-up would go unnoticed.
const AnalyticBalance kBalance{{"coins", 100}, {"level", 9}, {"power_ups", 3}};

// One report of the game and what one service makes of it (compact JSON lines, "time" left out).
struct Row {
    // Only a label: Check prints it after the service's name when the row fails, so it need not
    // match an event name.
    const char* report;
    // Run once by Check, in the row's turn. It may make several reports, whose lines then all
    // belong to this row.
    std::function<void()> send;
    // The exact lines in their order of arrival. An empty list is a check as well: the service
    // must receive nothing for this report.
    std::vector<std::string> expected;
};

// Each test calls StartGame and then hands one table to Check. The rows of a table share one
// running game, so their order is part of the test: a unique event sent by one row is used up for
// the next, and the withdrawal of consent stands last because devtodev takes no event after it.
class AdapterEventTablesTest : public analytics_test::AnalyticsTest {
protected:
    // The five adapters made and started as at start-up, with the backend id known, and the first
    // lines (start, user, description) already taken.
    void StartGame() {
        // Create makes the adapters that StartApplication then starts. The id P1 passed here is
        // the one the login rows repeat, which is why devtodev answers them with neither a rename
        // nor a switch. With an empty id the services would keep their reports queued.
        Analytic::Create(player);
        Analytic::StartApplication(player, "P1", nullptr, ApplicationMode::Full, nullptr);
        // Firebase becomes ready only after some frames, so the world is stepped until it says so.
        // An ASSERT leaves just this function, which is also why the function has to return void.
        ASSERT_TRUE(testsupport::StepUntil(*world, [] { return FirebaseAnalytic::IsFirebaseAppStarted(); }));
        // Two more frames for what is still on its way. Check takes its starting count after this,
        // so a start line that arrived later would be charged to the first row.
        Steps(2);
    }

    // A line as the table writes it: errors reduced to class, message and whether a stack came along.
    static std::string Text(ServiceJson line) {
        // The tables hold no times, so a line that kept its own could not equal an expected one.
        // The parameter is a copy, and the caller's line stays as it was.
        line.erase("time");
        // The empty default lets a line without a call pass through unchanged instead of throwing.
        if (line.value("call", "") == "notify") {
            ServiceJson errors = ServiceJson::array();
            // The frames of a stack trace vary with the build, so just its presence is kept: the
            // row without a failure expects false, the row with one expects true.
            for (const auto& error : line["errors"])
                errors.push_back({{"errorClass", error["errorClass"]},
                                  {"message", error["message"]},
                                  {"stack", !error["stacktrace"].empty()}});
            // Replaces the whole line, so any other field of the notification drops out of the
            // comparison. The errors are gathered in their own array first because this assignment
            // destroys the ones being read.
            line = {{"call", "notify"}, {"errors", errors}};
        }
        // In dumped text the order of the keys counts, and so does the form of a number: 0.0 and 0
        // are equal as JSON values but differ here.
        return line.dump();
    }

    // Runs the rows one after another and gives each the lines that appeared since the row before
    // it. This relies on the service's record only growing, so that its earlier length marks where
    // the new part begins: with 4 lines seen and 6 after the step, the row owns those at index 4
    // and 5.
    void Check(services::AnalyticsService& service, const std::vector<Row>& rows) {
        // Counts what StartGame left behind, so that the start lines are not compared with the
        // first row.
        std::size_t seen = EventLines(service).size();
        for (const Row& row : rows) {
            row.send();
            // One frame is what a row gets. A line that needs longer is not found here and turns
            // up in the result of a later row.
            Step();
            std::vector<ServiceJson> lines = EventLines(service);
            std::vector<std::string> got;
            for (std::size_t i = seen; i < lines.size(); ++i) got.push_back(Text(lines[i]));
            seen = lines.size();
            // EXPECT lets the later rows run after a failure. Since seen has already moved on, a
            // wrong row does not by itself spoil the next one.
            EXPECT_EQ(got, row.expected) << service.Name() << ": " << row.report;
        }
    }

    // Raised by the callback in the store controller row of the devtodev test and checked at that
    // test's end. As a member it outlives the row, even if the callback runs a frame later.
    int storeReadyCalls = 0;
    // Left as constructed. The devtodev subscription row therefore expects empty texts and a price
    // of 0.0 although the call passes 4.5 and vip_week: that payment line is filled from this
    // product and not from the other arguments.
    services::StoreProduct subscription;
};

// Wraps an exception without throwing it. Its text is what comes out in the reports: as the
// exception parameter at devtodev and as the message at Bugsnag.
std::exception_ptr Failure(const char* message) { return std::make_exception_ptr(std::runtime_error(message)); }

// Login, unique events, checkout, cancelled purchase and ad revenue produce lines at Firebase,
// while plain events, errors and finished purchases produce none. What does arrive is trimmed or
// renamed: the login loses free_space, the checkout loses its number of items, and ad revenue
// becomes ad_impression.
TEST_F(AdapterEventTablesTest, FirebaseTakesOnlyItsOwnEvents) {
    StartGame();
    Check(firebase(),
          {
              {"login", [] { Analytic::Login("P1", false, {{"free_space", std::int64_t{1200}}}); },
               {R"({"call":"setUserId","userId":"P1"})", R"({"call":"logEvent","name":"login"})"}},
              {"plain event", [] { Analytic::SendEvent("lobby_open"); }, {}},
              {"event with parameters", [] { Analytic::SendEvent("round_start", kRoundParameters); }, {}},
              {"error", [] { Analytic::SendError("error_write_anr_data", Failure("disk full")); }, {}},
              {"unique event", [] { Analytic::SendUniqueEvent("rounds_played_1"); },
               {R"({"call":"logEvent","name":"rounds_played_1"})"}},
              {"unique event again", [] { Analytic::SendUniqueEvent("rounds_played_1"); }, {}},
              {"level start and quit",
               [] {
                   // devtodev and Bugsnag make two events of these calls; the empty list says that
                   // Firebase takes neither.
                   Analytic::LevelStart("Paris", "bingo", 500);
                   Analytic::LevelQuit("Paris", "bingo", 450);
               },
               {}},
              {"first interaction, flush",
               [] {
                   Analytic::FirstInteraction();
                   Analytic::FlushEvents();
               },
               {}},
              {"checkout", [] { Analytic::InitiatedCheckout("coins_1", "coins", 2, "USD", 1.5f); },
               {R"({"call":"logEvent","name":"begin_checkout","parameters":{"item_id":"coins_1","item_name":"coins","currency":"USD","price":1.5}})"}},
              {"purchase", [] { Analytic::Purchase(1.5, "coins_1", "coins", "T-1", "USD"); }, {}},
              {"subscription", [this] { Analytic::Subscription(4.5, "vip_week", "subscription", "USD", &subscription); },
               {}},
              {"cancelled purchase", [] { Analytic::PurchaseCancelled("coins_1", "coins", 2, "USD", 1.5f); },
               {R"({"call":"logEvent","name":"purchase_cancelled","parameters":{"item_id":"coins_1","item_name":"coins","currency":"USD","price":1.5}})"}},
              {"ad revenue", [] { Analytic::LogAdRevenue("applovin", AdvertisingNetwork::Chartboost, 0.25, "USD"); },
               {R"({"call":"logEvent","name":"ad_impression","parameters":{"ad_platform":"applovin","ad_source":"Chartboost","currency":"USD","value":0.25}})"}},
              {"ad time-out", [] { Analytic::AdTimeOut(true, "AdMob"); }, {}},
              {"facebook connect", [] { Analytic::FacebookConnect(); }, {}},
              {"economy, tutorial and round reports",
               [] {
                   // Seven reports share one empty expectation. If one of them began to reach
                   // Firebase, the failure would print the line that came, and the name in it
                   // would tell which report it was.
                   Analytic::LevelUp(5, kBalance);
                   Analytic::CurrentBalance(kBalance);
                   Analytic::TutorialStart();
                   Analytic::VirtualCurrencyPayment("bingo_cards_by_bingo_chips", "bingo_card", 4, 40, "bingo_chips");
                   Analytic::ItemAcquired("shop_rm", 100, "coins", 600, true, std::string("pack"));
                   Analytic::StartBingoRound(1, "Paris");
                   Analytic::EndBingoRound("Paris", 95, true, {{"bingo_chips", 20}}, {{"coins", 50}});
               },
               {}},
              {"breadcrumb of the content loaders", [] { Analytic::SendBugsnagEvent("bundle_loaded", nullptr); }, {}},
              {"withdrawn consent", [] { Analytic::WithdrawConsent(); }, {}},
          });
}

// Reports with a counterpart in devtodev's interface, such as purchases, tutorial steps and
// rounds, become dedicated calls, and others become custom events with their parameters. Ad
// revenue and the loaders' breadcrumbs produce neither. A custom event without parameters has no
// parameters key at all, unlike a Bugsnag breadcrumb, which then holds an empty object.
TEST_F(AdapterEventTablesTest, DevToDevGetsCustomEventsAndItsDedicatedCalls) {
    StartGame();
    Check(devToDev(),
          {
              // The id devtodev tracks is already this player's: no rename, no switch.
              {"login", [] { Analytic::Login("P1", false, {{"free_space", std::int64_t{1200}}}); },
               {R"({"call":"customEvent","name":"login","parameters":{"free_space":1200}})"}},
              {"plain event", [] { Analytic::SendEvent("lobby_open"); },
               {R"({"call":"customEvent","name":"lobby_open"})"}},
              // The empty text is left out, a long one is cut to 255 characters.
              {"event with parameters", [] { Analytic::SendEvent("round_start", kRoundParameters); },
               {R"({"call":"customEvent","name":"round_start","parameters":{"room":"Paris","cards":4,"ratio":0.5,"vip":true,"long":")" +
                std::string(255, 'x') + R"("}})"}},
              {"error without a failure", [] { Analytic::SendError("error_read_anr_data", nullptr); },
               {R"({"call":"customEvent","name":"error_read_anr_data"})"}},
              {"error with a failure", [] { Analytic::SendError("error_write_anr_data", Failure("disk full")); },
               {R"({"call":"customEvent","name":"error_write_anr_data","parameters":{"exception":"disk full"}})"}},
              {"unique event", [] { Analytic::SendUniqueEvent("rounds_played_1"); },
               {R"({"call":"customEvent","name":"rounds_played_1"})"}},
              {"level start and quit",
               [] {
                   // The third argument comes out as balance_coins: 500 at the start and 450 at
                   // the quit.
                   Analytic::LevelStart("Paris", "bingo", 500);
                   Analytic::LevelQuit("Paris", "bingo", 450);
               },
               {R"({"call":"customEvent","name":"level_start","parameters":{"level_name":"Paris","type":"bingo","balance_coins":500}})",
                R"({"call":"customEvent","name":"level_quit","parameters":{"level_name":"Paris","type":"bingo","balance_coins":450}})"}},
              {"first interaction, flush",
               [] {
                   // The flush is a call of its own and follows the event, so the event is already
                   // with the service when it is told to send its buffer.
                   Analytic::FirstInteraction();
                   Analytic::FlushEvents();
               },
               {R"({"call":"customEvent","name":"first_interaction"})", R"({"call":"sendBufferedEvents"})"}},
              {"checkout", [] { Analytic::InitiatedCheckout("coins_1", "coins", 2, "USD", 1.5f); },
               {R"({"call":"customEvent","name":"begin_checkout","parameters":{"item_id":"coins_1","item_name":"coins","num_items":2,"currency":"USD","price":1.5}})"}},
              {"purchase", [] { Analytic::Purchase(1.5, "coins_1", "coins", "T-1", "USD"); },
               {R"({"call":"realCurrencyPayment","orderId":"T-1","price":1.5,"productId":"coins_1","currencyCode":"USD"})"}},
              {"subscription", [this] { Analytic::Subscription(4.5, "vip_week", "subscription", "USD", &subscription); },
               {R"({"call":"subscriptionPayment","productId":"","storeSpecificId":"","price":0.0,"currency":"","transactionId":""})"}},
              {"cancelled purchase", [] { Analytic::PurchaseCancelled("coins_1", "coins", 2, "USD", 1.5f); },
               {R"({"call":"customEvent","name":"purchase_cancelled","parameters":{"item_id":"coins_1","item_name":"coins","num_items":2,"currency":"USD","price":1.5}})"}},
              {"ad revenue", [] { Analytic::LogAdRevenue("applovin", AdvertisingNetwork::Chartboost, 0.25, "USD"); }, {}},
              {"ad time-out", [] { Analytic::AdTimeOut(true, "AdMob"); },
               {R"({"call":"customEvent","name":"ad_time_out","parameters":{"network":"AdMob","rewarded":true}})"}},
              {"facebook connect", [] { Analytic::FacebookConnect(); },
               {R"({"call":"socialNetworkConnect","network":"Facebook"})"}},
              {"store controller", [this] { Analytic::SetStoreController(nullptr, nullptr, [this] { ++storeReadyCalls; }); },
               {R"({"call":"subscriptionTracking"})"}},
              {"level up", [] { Analytic::LevelUp(5, kBalance); },
               {R"({"call":"levelUp","level":5,"balance":{"coins":100,"level":9,"power_ups":3}})"}},
              {"current balance", [] { Analytic::CurrentBalance(kBalance); },
               {R"({"call":"currentBalance","balance":{"coins":100,"level":9,"power_ups":3}})"}},
              {"tutorial",
               [] {
                   // Start, completion and skip carry no number, so they are sent as the steps -1,
                   // -2 and 0, while an ordinary step keeps its own, here 3. An ordinary step with
                   // one of those three numbers could not be told from them.
                   Analytic::TutorialStart();
                   Analytic::TutorialStep(3);
                   Analytic::TutorialComplete();
                   Analytic::TutorialSkip();
               },
               {R"({"call":"tutorial","step":-1})", R"({"call":"tutorial","step":3})", R"({"call":"tutorial","step":-2})",
                R"({"call":"tutorial","step":0})"}},
              {"spend", [] { Analytic::VirtualCurrencyPayment("bingo_cards_by_bingo_chips", "bingo_card", 4, 40, "bingo_chips"); },
               {R"({"call":"virtualCurrencyPayment","purchaseId":"bingo_cards_by_bingo_chips","purchaseType":"bingo_card","purchaseAmount":4,"purchasePrice":40,"purchaseCurrency":"bingo_chips"})"}},
              {"gains",
               [] {
                   // The flag for real money selects the accrual type: true gives Bought, false
                   // gives Earned. The balances 600 and 605 and the optional type are not part of
                   // this call.
                   Analytic::ItemAcquired("shop_rm", 100, "coins", 600, true, std::string("pack"));
                   Analytic::ItemAcquired("round_reward", 5, "coins", 605, false, std::nullopt);
               },
               {R"({"call":"currencyAccrual","currencyName":"coins","currencyAmount":100,"source":"shop_rm","accrualType":"Bought"})",
                R"({"call":"currencyAccrual","currencyName":"coins","currencyAmount":5,"source":"round_reward","accrualType":"Earned"})"}},
              {"two rounds in two rooms",
               [] {
                   // A round names the one before it as its source. Paris comes first, so its
                   // source is empty, and Rome then carries Paris. An earlier row that started a
                   // round would change the first expectation.
                   Analytic::StartBingoRound(1, "Paris");
                   Analytic::EndBingoRound("Paris", 95, true, {{"bingo_chips", 20}}, {{"coins", 50}});
                   Analytic::StartBingoRound(2, "Rome");
               },
               {R"({"call":"startProgressionEvent","name":"Paris","difficulty":1,"source":""})",
                R"({"call":"finishProgressionEvent","name":"Paris","duration":95,"success":true,"spent":{"bingo_chips":20},"earned":{"coins":50}})",
                R"({"call":"startProgressionEvent","name":"Rome","difficulty":2,"source":"Paris"})"}},
              {"breadcrumb of the content loaders", [] { Analytic::SendBugsnagEvent("bundle_loaded", nullptr); }, {}},
              {"withdrawn consent, then an event",
               [] {
                   // The withdrawal itself produces a line that turns tracking off, and the event
                   // after it leaves no trace.
                   Analytic::WithdrawConsent();
                   Analytic::SendEvent("after_withdrawal");
               },
               {R"({"call":"setTrackingAvailability","enabled":false})"}},
          });
    // devtodev answered the store question, so the payment manager could finish its start.
    EXPECT_EQ(storeReadyCalls, 1);
}

// Reports become breadcrumbs here, and errors become notifications of another form. Some rows show
// what leaves nothing: a flush, a purchase, a subscription and the withdrawal of consent. The
// metadata key is present even when there is nothing to put in it.
TEST_F(AdapterEventTablesTest, BugsnagLeavesABreadcrumbForEveryReportAndReportsErrors) {
    StartGame();
    Check(bugsnag(),
          {
              {"login", [] { Analytic::Login("P1", false, {{"free_space", std::int64_t{1200}}}); },
               {R"({"call":"setUser","id":"P1","email":"","name":""})",
                R"({"call":"leaveBreadcrumb","name":"login","type":"manual","metadata":{"free_space":1200}})"}},
              {"plain event", [] { Analytic::SendEvent("lobby_open"); },
               {R"({"call":"leaveBreadcrumb","name":"lobby_open","type":"manual","metadata":{}})"}},
              // Breadcrumbs keep every parameter whole, the empty text too.
              {"event with parameters", [] { Analytic::SendEvent("round_start", kRoundParameters); },
               {R"({"call":"leaveBreadcrumb","name":"round_start","type":"manual","metadata":{"room":"Paris","cards":4,"note":"","ratio":0.5,"vip":true,"long":")" +
                std::string(300, 'x') + R"("}})"}},
              {"error without a failure", [] { Analytic::SendError("error_read_anr_data", nullptr); },
               {R"({"call":"notify","errors":[{"errorClass":"error_read_anr_data","message":"","stack":false}]})"}},
              {"error with a failure", [] { Analytic::SendError("error_write_anr_data", Failure("disk full")); },
               {R"({"call":"notify","errors":[{"errorClass":"error_write_anr_data","message":"disk full","stack":true}]})"}},
              {"unique event", [] { Analytic::SendUniqueEvent("rounds_played_1"); },
               {R"({"call":"leaveBreadcrumb","name":"rounds_played_1","type":"manual","metadata":{}})"}},
              {"level start and quit",
               [] {
                   Analytic::LevelStart("Paris", "bingo", 500);
                   Analytic::LevelQuit("Paris", "bingo", 450);
               },
               {R"({"call":"leaveBreadcrumb","name":"level_start","type":"manual","metadata":{"level_name":"Paris","type":"bingo","balance_coins":500}})",
                R"({"call":"leaveBreadcrumb","name":"level_quit","type":"manual","metadata":{"level_name":"Paris","type":"bingo","balance_coins":450}})"}},
              {"first interaction, flush",
               [] {
                   // Only the first of these two calls leaves a breadcrumb; the flush adds
                   // nothing.
                   Analytic::FirstInteraction();
                   Analytic::FlushEvents();
               },
               {R"({"call":"leaveBreadcrumb","name":"first_interaction","type":"manual","metadata":{}})"}},
              {"checkout", [] { Analytic::InitiatedCheckout("coins_1", "coins", 2, "USD", 1.5f); },
               {R"({"call":"leaveBreadcrumb","name":"begin_checkout","type":"manual","metadata":{"item_id":"coins_1","item_name":"coins","num_items":2,"currency":"USD","price":1.5}})"}},
              {"purchase and subscription",
               [this] {
                   Analytic::Purchase(1.5, "coins_1", "coins", "T-1", "USD");
                   Analytic::Subscription(4.5, "vip_week", "subscription", "USD", &subscription);
               },
               {}},
              {"cancelled purchase", [] { Analytic::PurchaseCancelled("coins_1", "coins", 2, "USD", 1.5f); },
               {R"({"call":"leaveBreadcrumb","name":"purchase_cancelled","type":"manual","metadata":{"item_id":"coins_1","item_name":"coins","num_items":2,"currency":"USD","price":1.5}})"}},
              {"ad revenue", [] { Analytic::LogAdRevenue("applovin", AdvertisingNetwork::Chartboost, 0.25, "USD"); },
               {R"({"call":"leaveBreadcrumb","name":"ad_revenue","type":"manual","metadata":{"monetization_network":"applovin","mediation_network":"Chartboost","event_revenue":0.25,"revenue_currency":"USD"}})"}},
              {"ad time-out", [] { Analytic::AdTimeOut(false, "AdMob"); },
               {R"({"call":"leaveBreadcrumb","name":"ad_time_out","type":"manual","metadata":{"network":"AdMob","rewarded":false}})"}},
              {"facebook connect", [] { Analytic::FacebookConnect(); },
               {R"({"call":"leaveBreadcrumb","name":"facebook_connect","type":"manual","metadata":{}})"}},
              {"store controller", [] { Analytic::SetStoreController(nullptr, nullptr, nullptr); },
               {R"({"call":"leaveBreadcrumb","name":"SetStoreController","type":"manual","metadata":{}})"}},
              // The level replaces the balance's entry of that name, where it stands.
              {"level up", [] { Analytic::LevelUp(5, kBalance); },
               {R"({"call":"leaveBreadcrumb","name":"level_up","type":"manual","metadata":{"coins":100,"level":5,"power_ups":3}})"}},
              {"current balance", [] { Analytic::CurrentBalance(kBalance); },
               {R"({"call":"leaveBreadcrumb","name":"current_balance","type":"manual","metadata":{"coins":100,"level":9,"power_ups":3}})"}},
              {"tutorial",
               [] {
                   // Steps are told apart by name and not by number: the 3 becomes part of
                   // tutorial_step_3, and the metadata stay empty.
                   Analytic::TutorialStart();
                   Analytic::TutorialStep(3);
                   Analytic::TutorialComplete();
                   Analytic::TutorialSkip();
               },
               {R"({"call":"leaveBreadcrumb","name":"tutorial_begin","type":"manual","metadata":{}})",
                R"({"call":"leaveBreadcrumb","name":"tutorial_step_3","type":"manual","metadata":{}})",
                R"({"call":"leaveBreadcrumb","name":"tutorial_complete","type":"manual","metadata":{}})",
                R"({"call":"leaveBreadcrumb","name":"tutorial_skip","type":"manual","metadata":{}})"}},
              {"spend", [] { Analytic::VirtualCurrencyPayment("bingo_cards_by_bingo_chips", "bingo_card", 4, 40, "bingo_chips"); },
               {R"({"call":"leaveBreadcrumb","name":"virtual_currency_payment","type":"manual","metadata":{"purchase_id":"bingo_cards_by_bingo_chips","purchase_type":"bingo_card","purchase_amount":4,"purchase_price":40,"purchase_currency":"bingo_chips"}})"}},
              {"gains",
               [] {
                   // The optional type shows in the first breadcrumb as pack. The second call
                   // passes no value, and the key is then left out instead of being sent empty.
                   // Unlike the devtodev call, both keep the balance and the real-money flag.
                   Analytic::ItemAcquired("shop_rm", 100, "coins", 600, true, std::string("pack"));
                   Analytic::ItemAcquired("round_reward", 5, "coins", 605, false, std::nullopt);
               },
               {R"({"call":"leaveBreadcrumb","name":"earn_virtual_currency","type":"manual","metadata":{"value":100,"virtual_currency_name":"coins","transaction_context":"shop_rm","balance":600,"realMoney":true,"type":"pack"}})",
                R"({"call":"leaveBreadcrumb","name":"earn_virtual_currency","type":"manual","metadata":{"value":5,"virtual_currency_name":"coins","transaction_context":"round_reward","balance":605,"realMoney":false}})"}},
              {"round",
               [] {
                   Analytic::StartBingoRound(1, "Paris");
                   // The spent and earned amounts are flattened into the metadata under prefixed
                   // names: bingo_chips with 20 becomes spent_bingo_chips, coins with 50 becomes
                   // earned_coins. The prefix keeps a currency that is both spent and earned in
                   // one round from colliding with itself.
                   Analytic::EndBingoRound("Paris", 95, true, {{"bingo_chips", 20}}, {{"coins", 50}});
               },
               {R"({"call":"leaveBreadcrumb","name":"start_progression_event","type":"manual","metadata":{"source":1,"difficulty":"Paris"}})",
                R"({"call":"leaveBreadcrumb","name":"finish_progression_event","type":"manual","metadata":{"bingo_game":"Paris","duration_seconds":95,"successful_completion":true,"spent_bingo_chips":20,"earned_coins":50}})"}},
              {"breadcrumbs of the content loaders",
               [] {
                   // The parameters are passed by pointer, so they need a variable that lives
                   // through the call. A null pointer, as in the second report, gives empty
                   // metadata.
                   AnalyticParameters url{{"url", std::string("https://cdn.example/rooms.bundle")}};
                   Analytic::SendBugsnagEvent("bundle_loaded", &url);
                   Analytic::SendBugsnagEvent("ad_loaded", nullptr);
               },
               {R"({"call":"leaveBreadcrumb","name":"bundle_loaded","type":"manual","metadata":{"url":"https://cdn.example/rooms.bundle"}})",
                R"({"call":"leaveBreadcrumb","name":"ad_loaded","type":"manual","metadata":{}})"}},
              {"withdrawn consent", [] { Analytic::WithdrawConsent(); }, {}},
          });
}

}  // namespace
