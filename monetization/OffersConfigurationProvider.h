#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ApplicationModes.h"
#include "core/config/OfferData.h"

class ITagConfigProvider;

// Reads the offers tags of the tag configuration for one offers mode and prepares the screen sources.
// Keeps a reference to the provider, which must outlive it.
class OffersConfigurationProvider {
public:
    // Reads the optional tag "games_server", the prefix of offer content addresses, at once.
    OffersConfigurationProvider(const ITagConfigProvider& tagConfigProvider, OffersMode applicationMode);

    // The configuration group of this application: tag "app_gr_" + the bundle id, read on first use
    // and kept; empty without the tag.
    const std::string& Group() const;
    // The location's tag: "lc_" + name, or "lc_" + name + "_" + the group when there is a group.
    std::optional<RawLocationConfig> GetOdLc(const std::string& location) const;
    // The named conditions of "offers_conditions"; nullopt when the tag is absent.
    std::optional<std::map<std::string, ConditionItem>> GetConditionsPool() const;
    // The offer ids of "od_oplconfig"; nullopt when the tag is absent.
    std::optional<std::vector<std::string>> GetOffersPool() const;
    // The smart-offer price policy of "price_policy"; nullopt when the tag is absent.
    std::optional<PricePolicy> GetPricePolicy() const;

    // The offer of tag "itm_" + offerId with the content server put in front of its bundle addresses;
    // nullopt when the tag is absent, and in any mode but Full when one of its screens comes from a
    // bundle. A record of the wrong shape throws the JSON reader's error.
    std::optional<OfferData> GetOfferData(const std::string& offerId) const;

    // True without a source and in mode Full; otherwise only for a template built into the application.
    bool IsOfferAvailableForApplication(const std::optional<PrefabData>& prefabData) const;

    const std::string& Server() const { return server; }

private:
    // False when the source must be dropped in this mode; otherwise prefixes its bundle address.
    // `where` names the record in the log when its bundle address leaves the content server.
    bool Prepare(std::optional<PrefabData>& prefabData, const std::string& where) const;

    const ITagConfigProvider& tagConfigProvider;
    OffersMode applicationMode;
    std::string server;
    mutable std::optional<std::string> group;
};
