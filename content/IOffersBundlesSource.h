#pragma once

#include <optional>
#include <string>

#include "engine/Event.h"

struct OffersConfig;

// What the bundle lists read of the offers: their configuration, the smart offers' current layout and
// when the offers are ready. OffersManager is the real one.
class IOffersBundlesSource {
public:
    virtual ~IOffersBundlesSource() = default;
    // Null until the offers configuration is read.
    virtual const ::OffersConfig* OffersConfig() const = 0;
    virtual std::optional<std::string> GetCurrentSmartOffersLayout() const = 0;
    // Raised when the offers have been initialised.
    virtual engine::Event<>& OffersInitialized() = 0;
};
