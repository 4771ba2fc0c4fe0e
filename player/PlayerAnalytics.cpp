/*
 * Packs item gains and virtual-currency payments into report structs and raises them on two static
 * events, while launch milestones go straight to Analytic::SendEvent. Both report methods hand
 * InvokeIsolated an error callback: a failing item listener is ignored, a failing payment listener
 * is logged under ANALYTIC.
 */
#include "player/PlayerAnalytics.h"

#include "analytics/Analytic.h"
#include "core/Logger.h"

// The event is a function-local static, so it is built on the first call and a listener may
// subscribe while other static objects are still being set up.
engine::Event<const ItemAcquiredReport&>& PlayerAnalytics::ItemAcquiredSent() {
    static engine::Event<const ItemAcquiredReport&> event;
    return event;
}

engine::Event<const VirtualCurrencyPaymentReport&>& PlayerAnalytics::VirtualCurrencyPaymentSent() {
    static engine::Event<const VirtualCurrencyPaymentReport&> event;
    return event;
}

void PlayerAnalytics::ItemAcquired(const std::string& transactionContext, std::int32_t amount,
                                   const std::string& itemId, std::int64_t balance, bool realMoney,
                                   const std::optional<std::string>& itemType) {
    const ItemAcquiredReport report{transactionContext, amount, itemId, balance, realMoney, itemType};
    // A failing service is skipped silently.
    ItemAcquiredSent().InvokeIsolated([](std::exception_ptr) {}, report);
}

void PlayerAnalytics::VirtualCurrencyPayment(const std::string& purchaseId, const std::string& product,
                                             std::int32_t amountOfProducts, std::int32_t price,
                                             const std::string& currency) {
    // The report lives on this stack frame, so a listener that needs it after the call must keep a
    // copy.
    const VirtualCurrencyPaymentReport report{purchaseId, product, amountOfProducts, price, currency};
    VirtualCurrencyPaymentSent().InvokeIsolated(
        [](std::exception_ptr error) {
            Logger::LogError("Failed to send VirtualCurrencyPayment event " + ExceptionText(error),
                             LoggerGroups::ANALYTIC);
        },
        report);
}

// Ranges include both ends: 4 gives 4_times_play, 19 gives total_time_10_plus and 20 gives
// total_time_20_plus.
std::string PlayerAnalytics::LaunchNumberEvent(std::int32_t launchNumber) {
    switch (launchNumber) {
        case 1:
            return "app_open";
        case 2:
            return "2_times_play";
        case 3:
            return "3_times_play";
        case 4:
            return "4_times_play";
        default:
            break;
    }
    if (launchNumber >= 10 && launchNumber <= 19) return "total_time_10_plus";
    if (launchNumber >= 20 && launchNumber <= 29) return "total_time_20_plus";
    // 5 to 9 share the event of 30 and above.
    return "total_time_30_plus";
}

void PlayerAnalytics::SendLaunchNumberAnalytic(std::int32_t launchNumber) {
    Analytic::SendEvent(LaunchNumberEvent(launchNumber));
}
