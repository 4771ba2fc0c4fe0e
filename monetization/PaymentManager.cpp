#include "monetization/PaymentManager.h"

#include "core/Logger.h"

void PaymentManager::RestorePurchases() {
    // Without a store nothing can be restored; saying so is better than a silent success.
    Logger::LogError("PaymentManager: no store to restore purchases from", LoggerGroups::UNGROUPED);
}
