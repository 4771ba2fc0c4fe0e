#include <gtest/gtest.h>

#include "devtools/HashHelper.h"

namespace {

TEST(HashHelper, TheFirstFourDigestBytesReadLittleEndian) {
    // The byte form of the text "a" is 0x61 0x61; MD5("aa") = 4124bc0a 9335c27f ...
    EXPECT_EQ(HashHelper::ConvertToByte(Json("a")), (std::vector<std::uint8_t>{0x61, 0x61}));
    EXPECT_EQ(HashHelper::CalculateHash(Json("a")), 0x0abc2441u);
    auto digest = HashHelper::CalculateHashFromBytes({'a', 'b', 'c'});
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[15], 0x72);
    // A list of one value hashes its byte form alone.
    EXPECT_EQ(HashHelper::CalculateHash(std::vector<Json>{Json("a")}), 0x0abc2441u);
}

TEST(HashHelper, ListsCombineTheirValuesInOrder) {
    EXPECT_EQ(HashHelper::CombineBytes({{1, 2}, {}, {3}}), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(HashHelper::CombineBytes({}).empty());
    std::vector<Json> screen = {"OfferTemplate", "bundles/offer.unity3d", 1234567u, Json::array({"coins_1", "coins_2"})};
    std::vector<Json> swapped = {"bundles/offer.unity3d", "OfferTemplate", 1234567u, Json::array({"coins_1", "coins_2"})};
    EXPECT_EQ(HashHelper::CalculateHash(screen), HashHelper::CalculateHash(screen));
    EXPECT_NE(HashHelper::CalculateHash(screen), HashHelper::CalculateHash(swapped));
    // Other product ids, or another checksum, give another fingerprint.
    std::vector<Json> otherIds = screen;
    otherIds[3] = Json::array({"coins_1", "coins_3"});
    EXPECT_NE(HashHelper::CalculateHash(screen), HashHelper::CalculateHash(otherIds));
    std::vector<Json> otherCrc = screen;
    otherCrc[2] = 7654321u;
    EXPECT_NE(HashHelper::CalculateHash(screen), HashHelper::CalculateHash(otherCrc));
}

TEST(HashHelper, AnAbsentValueCountsAsTheTextNull) {
    EXPECT_EQ(HashHelper::ConvertToByte(Json()), HashHelper::ConvertToByte(Json("null")));
    EXPECT_EQ(HashHelper::CalculateHash(std::vector<Json>{Json(), Json(1)}),
              HashHelper::CalculateHash(std::vector<Json>{Json("null"), Json(1)}));
    // Values of other kinds that print alike stay apart.
    EXPECT_NE(HashHelper::CalculateHash(Json(1)), HashHelper::CalculateHash(Json("1")));
}

}  // namespace
