#pragma once

#include "core/Singleton.h"

// The purchases manager over the store. Only the restore the menu offers exists so far; the store
// itself is not reached yet.
class PaymentManager : public Singleton<PaymentManager> {
public:
    // Asks the store to deliver again what the player bought earlier.
    void RestorePurchases();
};
