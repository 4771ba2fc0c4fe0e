#pragma once

#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/Object.h"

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

// The weak handle the bundle lists keep to their offers source (OffersManager, a world object): null
// once the source is gone. A source that is not a world object cannot be held so and counts as none
// (logged).
class OffersSourceRef {
public:
    OffersSourceRef() = default;
    explicit OffersSourceRef(IOffersBundlesSource* source);
    // For the current call only.
    IOffersBundlesSource* Get() const;

private:
    engine::Ref<engine::Object> object;
};
