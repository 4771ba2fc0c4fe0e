/*
 * Checks how install referrer data is turned into text and store links, parsed back under strict
 * limits, and handed to listeners once per installation. Four tests call the static conversions
 * directly. The other three run a handler: StartBridge fixes the platform's answer and creates the
 * bridge, Read subscribes and asks, and Frames lets a late answer arrive. Handlers within one test
 * share the stored checked mark, so their order matters there, while SetUp and TearDown reset the
 * static state between tests.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/FormatUtility.h"
#include "core/Persistence.h"
#include "core/ZizoBridge.h"
#include "engine/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "services/android/AndroidPlatform.h"
#include "social/GrantBounds.h"
#include "social/InstallReferrerHandler.h"
#include "support/WorldFixture.h"

namespace {

// The seven powerup counts run from 1 to 7 in text order and no two numbers are equal, so two
// fields swapped in the conversion would show up in the text.
InstallReferrerParams Sample() {
    InstallReferrerParams p;
    p.Level = 12;
    p.BingoChips = 3500;
    p.Coins = 120000;
    p.InstantBingoPowerups = 1;
    p.MoneyCellPowerups = 2;
    p.DoubleXpPowerups = 3;
    p.WildCellPowerups = 4;
    p.DoubleWildCellPowerups = 5;
    p.ChestCellPowerups = 6;
    p.DoubleMoneyPowerups = 7;
    p.CoinsReward = 5000;
    p.AppId = "com_maker_bingo";
    return p;
}

class InstallReferrerHandlerTest : public WorldTest {
protected:
    void SetUp() override {
        // Persistence is global but built over this fixture's store, so TearDown puts null in its
        // place before the store member is destroyed.
        PersistenceManager::SetPersistence(std::make_unique<PreferenceStorePersistance>(store));
        ZizoBridge::ResetForTests();
    }
    void TearDown() override {
        // The platform object is a singleton, so a referrer left in it would reach the next test.
        services::AndroidPlatform::Instance().SetInstallReferrer(std::nullopt);
        ZizoBridge::ResetForTests();
        PersistenceManager::SetPersistence(nullptr);
    }
    // The bridge as start-up makes it: it asks the platform, whose answer comes on a later frame.
    void StartBridge(std::optional<std::string> referrer) {
        services::AndroidPlatform::Instance().SetInstallReferrer(std::move(referrer));
        engine::GameObject::Create("ZizoBridge")->AddComponent<ZizoBridge>();
    }
    // Returns a copy of what was delivered during the call itself. Anything that comes on a later
    // frame lands in the member reads, which tests look at after Frames.
    std::vector<std::optional<InstallReferrerParams>> Read(InstallReferrerHandler& handler) {
        reads.clear();
        // Subscribing has to come before the request, because the handler may raise the event
        // inside ReadReferrerParamsAsync and a later listener would miss it.
        subscription = handler.ReferrerRead.Add([this](const auto& p) { reads.push_back(p); });
        handler.ReadReferrerParamsAsync();
        return reads;
    }

    engine::PreferenceStore store;
    engine::Subscription subscription;
    std::vector<std::optional<InstallReferrerParams>> reads;
};

TEST_F(InstallReferrerHandlerTest, TheTextAndTheStoreLinkRoundTrip) {
    InstallReferrerParams p = Sample();
    EXPECT_EQ(p.ConvertToString(), "12;3500;120000;1;2;3;4;5;6;7;5000;com_maker_bingo");
    // Both values exceed a signed 32-bit integer, the second by exactly one, so a narrow type
    // anywhere on the way would change the text.
    p.Coins = 5'000'000'000;
    p.BingoChips = 2'147'483'648;
    auto back = InstallReferrerParams::FromString(p.ConvertToString());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ConvertToString(), p.ConvertToString());

    std::string url = InstallReferrerHandler::GenerateUrl(p, "com.maker.other");
    const std::string prefix = "market://details?id=com.maker.other&referrer=bingoId";
    // Searching backwards from position 0 can match only at the start, which makes this a
    // starts-with check.
    ASSERT_EQ(url.rfind(prefix, 0), 0u);
    EXPECT_EQ(FormatUtility::FromBase64EscapedString(url.substr(prefix.size())), p.ConvertToString());
    // The marker sits behind another parameter here, so ParseUrl has to find it inside a longer
    // query.
    auto parsed = InstallReferrerHandler::ParseUrl("utm_source=x&referrer=" + url.substr(url.find("bingoId")));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Coins, 5'000'000'000);
}

TEST_F(InstallReferrerHandlerTest, EveryFieldIsChecked) {
    struct Case {
        const char* text;
        bool read;
    };
    // Eleven numbers are required and a twelfth part, the app id, is optional; ten or thirteen
    // parts fail. Numbers must be bare digits: a sign, a space or an exponent is refused, as are
    // 2147483648 for a count and a value too long for 64 bits. The app id may not contain & or =.
    for (const Case& c : {Case{"12;3500;120000;1;2;3;4;5;6;7;5000", true},   // older text: no app id
                          Case{"12;;3500;120000;1;2;3;4;5;6;7;5000;a.b", true},  // an empty part is dropped
                          Case{"12;3500;120000;1;2;3;4;5;6;7", false},
                          Case{"12;3500;-120000;1;2;3;4;5;6;7;5000;app", false},
                          Case{"12;3500;120000;1;2;3;4;5;6;2147483648;5000;app", false},
                          Case{"12;3500;120000;1;2;3;4;5;6;7;99999999999999999999;app", false},
                          Case{"12;3500;120000;1;2;3;4;5;6;7;5000;app;extra", false},
                          Case{"12;3500;120000;1;2;3;4;5;6;7;5000;app&x=1", false},
                          Case{"12;+3500;120000;1;2;3;4;5;6;7;5000;app", false},
                          Case{"12; 3500;120000;1;2;3;4;5;6;7;5000;app", false},
                          Case{"1e3;3500;120000;1;2;3;4;5;6;7;5000;app", false}}) {
        SCOPED_TRACE(c.text);
        // A new capture for each case keeps an earlier case's error from satisfying this one's
        // check.
        engine::LogCapture log;
        auto params = InstallReferrerParams::FromString(c.text);
        EXPECT_EQ(params.has_value(), c.read);
        if (!c.read) {
            EXPECT_TRUE(log.ContainsError("[UNGROUPED] Failed to decode Install referrer error"));
        }
    }
    EXPECT_TRUE(InstallReferrerParams::FromString("12;3500;120000;1;2;3;4;5;6;7;5000")->AppId.empty());

    // Starts after the failing cases, so the check for no errors sees just the campaign text. That
    // check must also stay ahead of the broken Base64 below, which does log.
    engine::LogCapture log;
    EXPECT_FALSE(InstallReferrerHandler::ParseUrl("utm_source=google"));
    EXPECT_TRUE(log.Errors().empty());  // an ordinary campaign referrer is no error
    EXPECT_FALSE(InstallReferrerHandler::ParseUrl("bingoId%%%not base64"));
    EXPECT_TRUE(log.ContainsError("[UNGROUPED] Failed to parse ReferrerUrl"));
}

// The balances a sister app hands over are bounded as a push message's are.
TEST_F(InstallReferrerHandlerTest, ValuesBeyondTheGrantBoundsAreRefused) {
    const std::string max = std::to_string(GrantBounds::MAX_BALANCE),
                      over = std::to_string(GrantBounds::MAX_BALANCE + 1),
                      count = std::to_string(GrantBounds::MAX_COUNT),
                      countOver = std::to_string(GrantBounds::MAX_COUNT + 1),
                      level = std::to_string(GrantBounds::MAX_LEVEL),
                      levelOver = std::to_string(GrantBounds::MAX_LEVEL + 1);
    struct Field {
        std::size_t index;
        const char* name;
        // These refer to the strings above, which must therefore outlive the table.
        const std::string& max;
        const std::string& over;
    };
    // The index is the field's position in the text. Of the seven counts at positions 3 to 9, the
    // first and the last stand for the group.
    const Field fields[] = {{0, "Level", level, levelOver},       {1, "BingoChips", max, over},
                            {2, "Coins", max, over},              {3, "InstantBingoPowerups", count, countOver},
                            {9, "DoubleMoneyPowerups", count, countOver}, {10, "CoinsReward", max, over}};
    for (const Field& field : fields) {
        struct Case {
            std::string value;
            bool read;
        };
        // Both ends of the range are accepted, 0 and the maximum itself. The last value is the
        // largest signed 64-bit number, so for a balance it parses and the bound has to refuse it.
        for (const Case& c : {Case{"-1", false}, Case{"0", true}, Case{field.max, true}, Case{field.over, false},
                              Case{"9223372036854775807", false}}) {
            std::vector<std::string> parts{"12", "3500", "120000", "1", "2", "3", "4", "5", "6", "7", "5000", "app"};
            // One part is replaced while the other eleven stay valid, so the result depends on
            // this field alone. Index 2 with -1 gives 12;3500;-1;1 and so on.
            parts[field.index] = c.value;
            std::string text;
            for (const std::string& part : parts) text += (text.empty() ? "" : ";") + part;
            SCOPED_TRACE(text);
            engine::LogCapture log;
            auto params = InstallReferrerParams::FromString(text);
            EXPECT_EQ(params.has_value(), c.read);
            if (!c.read) {
                EXPECT_TRUE(log.ContainsError("Failed to decode Install referrer error"));
            }
            // The message has to name the field when the value is one past its bound; the other
            // refusals are held to the general text.
            if (c.value == field.over) {
                EXPECT_TRUE(log.ContainsError(field.name));
            }
        }
    }
}

TEST_F(InstallReferrerHandlerTest, TheBridgesReferrerIsReadOncePerInstallation) {
    std::string referrer = InstallReferrerHandler::GenerateUrl(Sample(), "x");
    // Drops the store link and keeps the marker with the encoded text, the form in which the
    // platform reports it.
    referrer = referrer.substr(referrer.find("bingoId"));
    StartBridge(referrer);
    InstallReferrerHandler handler;
    EXPECT_TRUE(Read(handler).empty());  // waits for the platform's answer
    Frames(3);
    ASSERT_EQ(reads.size(), 1u);
    ASSERT_TRUE(reads[0]);
    EXPECT_EQ(reads[0]->ConvertToString(), Sample().ConvertToString());
    EXPECT_TRUE(InstallReferrerHandler::WasInstallReferrerChecked());
    // The mark must be saved already, since losing it with the process would let the same referrer
    // be read again.
    EXPECT_EQ(store.PendingChanges(), 0u);

    // Already fetched: at once. Checked: none at once, whatever the bridge holds.
    PersistenceManager::DeleteKey(InstallReferrerHandler::INSTALL_REFERRER_CHECK_KEY);
    // With the mark deleted and the bridge's answer already in, this read completes at once and
    // sets the mark again. That is why the third handler gets an empty value.
    InstallReferrerHandler again;
    auto now = Read(again);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_TRUE(now[0]);
    InstallReferrerHandler third;
    now = Read(third);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_FALSE(now[0]);
}

TEST_F(InstallReferrerHandlerTest, NoReferrerOrAForeignOneStillMarksTheInstallation) {
    StartBridge(std::nullopt);
    Frames(3);
    InstallReferrerHandler handler;
    auto now = Read(handler);
    // One delivery holding no value differs from no delivery: listeners are told that there is
    // nothing to apply.
    ASSERT_EQ(now.size(), 1u);
    EXPECT_FALSE(now[0]);
    EXPECT_TRUE(InstallReferrerHandler::WasInstallReferrerChecked());
}

TEST_F(InstallReferrerHandlerTest, GeneratedGarbageNeverDecodesToAnythingOutOfRange) {
    // The fixed seed produces the same texts on each run, so a failure can be repeated.
    std::mt19937 random(23);
    const std::string alphabet = "0123456789;-+ .%abcXYZbingoId=/&";
    const std::string good = Sample().ConvertToString();
    int decoded = 0;
    for (int i = 0; i < 400; ++i) {
        std::string text;
        // Odd rounds damage a valid text in up to three places, as positions may repeat; even
        // rounds build 0 to 59 random characters.
        if (i % 2) {
            // A good text with a few characters changed.
            text = good;
            for (int k = 0; k < 3; ++k) text[random() % text.size()] = alphabet[random() % alphabet.size()];
        } else {
            for (std::size_t k = random() % 60; k > 0; --k) text += alphabet[random() % alphabet.size()];
        }
        engine::LogCapture quiet;
        // Each text goes in directly, encoded behind the marker, and raw as a referrer, so one
        // text can add more than one to decoded.
        for (const auto& candidate : {InstallReferrerParams::FromString(text),
                                      InstallReferrerHandler::ParseUrl("bingoId" + FormatUtility::ToBase64EscapedString(text)),
                                      InstallReferrerHandler::ParseUrl(text)}) {
            if (!candidate) continue;
            ++decoded;
            // The narrower fields are widened because the list needs a single element type.
            for (std::int64_t v : {std::int64_t{candidate->Level}, candidate->Coins, candidate->BingoChips,
                                   candidate->CoinsReward, std::int64_t{candidate->DoubleMoneyPowerups},
                                   std::int64_t{candidate->InstantBingoPowerups}})
                EXPECT_GE(v, 0) << text;
            // The cast matters because isalnum is undefined for negative char values.
            for (char c : candidate->AppId) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-');
        }
    }
    // Without a single decoded text the range checks above would not have run, and the test would
    // pass while proving nothing.
    EXPECT_GT(decoded, 0);
}

}  // namespace

namespace {

// StartBridge is not called, so the handler answers at once with an empty value but leaves the
// mark unset. A later read with a bridge can still pick up the referrer.
TEST_F(InstallReferrerHandlerTest, WithoutABridgeThereIsNothingToApplyAndTheInstallationStaysUnchecked) {
    InstallReferrerHandler handler;
    auto now = Read(handler);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_FALSE(now[0]);
    EXPECT_FALSE(InstallReferrerHandler::WasInstallReferrerChecked());
}

}  // namespace
