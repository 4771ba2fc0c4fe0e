#pragma once

#include <memory>

#include "core/JSONDataSerializer.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "monetization/ActionsFactory.h"
#include "monetization/OfferPopupAction.h"

namespace exotictest {

// An offer screen whose one action reports what the test says.
class ReportingAction : public OfferPopupAction {
public:
    using OfferPopupAction::OfferPopupAction;
    void Report(bool success) {
        OfferActionEventArgs e(nullptr, 1, success ? 1 : 0, false, std::nullopt, data.context);
        OnProcessed(e);
    }
};

inline constexpr const char* kOfferScreen = R"({"name": "ExoticAdScreen", "layer": "UI",
  "components": [{"type": "UIPanel", "depth": 1}]})";

// The offers engine can show one offer before exotic rooms (location 14): a built-in screen whose
// action the test answers. Set before the launch, as the built-in configuration.
inline void OfferAnAdBeforeExoticRooms() {
    Json tags = Json::parse(*engine::TextResources::Load("Configuration/TagConfig"));
    tags["od_oplconfig"] = Json::array({"exotic_ad"});
    tags["itm_exotic_ad"] = Json::parse(
        R"({"ui_data": {"default": {"prefabData": {"prefabName": "ExoticAdScreen"},
                                     "actionsData": [{"name": "ExoticAdResult"}]}}})");
    tags["lc_WatchAdToPlayExoticBingo"] =
        Json::parse(R"({"cooldown": 0, "scenarios": {"main": [["social"]]},
                        "offersCategories": {"social": {"one": [["exotic_ad"]]}}})");
    engine::TextResources::SetOverride("Configuration/TagConfig", tags.dump());
    Json local = Json::parse(*engine::TextResources::Load("Offers/LocalPopups"));
    local["templates"].push_back("Test/ExoticAdScreen");
    engine::TextResources::SetOverride("Offers/LocalPopups", local.dump());
    engine::TextResources::SetOverride("Test/ExoticAdScreen", kOfferScreen);
    engine::Template::ClearCache();
    ActionsFactory::RegisterAction(
        "ExoticAdResult", [](ActionsFactory&, const ActionData& data, const ElementMapPtr& elements,
                             const OfferProduct*, std::int64_t) -> OfferPopupActionPtr {
            return std::make_unique<ReportingAction>(data, elements);
        });
}

// Undoes OfferAnAdBeforeExoticRooms and any other resource override of the test.
inline void ForgetExoticAdOffer() {
    ActionsFactory::UnregisterActionForTests("ExoticAdResult");
    engine::TextResources::ClearOverrides();
    engine::Template::ClearCache();
}

}  // namespace exotictest
