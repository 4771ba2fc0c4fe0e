#include <gtest/gtest.h>

#include <string>

#include "core/config/LocalTagConfigProvider.h"
#include "monetization/OffersConfigurationProvider.h"
#include "monetization/RewardUtility.h"

namespace {

const char* kTags = R"({
  "games_server": "https://cdn.example/",
  "od_oplconfig": ["bundled", "local", "mixed"],
  "itm_bundled": {
    "products": [{"Price": "com.example.pack_299", "Context": {"Reward": {"Coins": 100}}}],
    "ui_data": {
      "second": {"prefabData": {"assetBundleUrl": "offers/b.bundle", "prefabName": "B"}},
      "first": {"prefabData": {"assetBundleUrl": "offers/a.bundle", "prefabName": "A"},
                "actionsData": [{"name": "Close", "context": {"ButtonId": "Close"}}]}
    },
    "lobby_icon": {"assetBundleUrl": "offers/icon.bundle", "prefabName": "Icon"}
  },
  "itm_local": {"ui_data": {"main": {"prefabData": {"assetBundleUrl": "", "prefabName": "LocalPopup"}}}},
  "itm_mixed": {"ui_data": {"main": {"prefabData": {"prefabName": "LocalPopup"}},
                            "extra": {"prefabData": {"assetBundleUrl": "offers/x.bundle", "prefabName": "X"}}}},
  "itm_bad": {"time": "soon"}
})";

TEST(OffersConfigurationProviderTest, FullModePrefixesBundleScreens) {
    LocalTagConfigProvider tags(kTags);
    OffersConfigurationProvider provider(tags, OffersMode::Full);
    EXPECT_EQ(provider.GetOffersPool(), (std::vector<std::string>{"bundled", "local", "mixed"}));

    auto offer = provider.GetOfferData("bundled");
    ASSERT_TRUE(offer);
    // Screens stay in the order the configuration lists them; the first is the default.
    ASSERT_EQ(offer->ui_data.size(), 2u);
    EXPECT_EQ(offer->ui_data[0].first, "second");
    const PrefabData& prefab = *offer->ui_data[1].second.prefabData;
    EXPECT_EQ(prefab.assetBundleUrl, "https://cdn.example/offers/a.bundle");
    EXPECT_EQ(prefab.FileName(), "offers/a.bundle");
    EXPECT_EQ(offer->ui_data[1].second.showAnimationName, "Show Fall");
    EXPECT_EQ(offer->lobby_icon->assetBundleUrl, "https://cdn.example/offers/icon.bundle");
    EXPECT_EQ(offer->locale, "*");
    EXPECT_TRUE(offer->IsOfferPriceStatic());
    EXPECT_EQ(offer->products[0].Context["Reward"][RewardUtility::COINS], 100);

    EXPECT_EQ(provider.GetOfferData("local")->ui_data[0].second.prefabData->assetBundleUrl, "");
    EXPECT_FALSE(provider.GetOfferData("absent"));
    EXPECT_THROW(provider.GetOfferData("bad"), JsonException);
}

TEST(OffersConfigurationProviderTest, OtherModesDropOffersWithBundleScreens) {
    LocalTagConfigProvider tags(kTags);
    OffersConfigurationProvider provider(tags, OffersMode::Light);
    EXPECT_FALSE(provider.GetOfferData("bundled"));
    EXPECT_FALSE(provider.GetOfferData("mixed"));
    EXPECT_TRUE(provider.GetOfferData("local"));

    LocalTagConfigProvider empty("{}");
    OffersConfigurationProvider bare(empty, OffersMode::Full);
    EXPECT_FALSE(bare.GetOffersPool());
    EXPECT_EQ(bare.Server(), "");
    EXPECT_TRUE(bare.IsOfferAvailableForApplication(std::nullopt));
}

}  // namespace
