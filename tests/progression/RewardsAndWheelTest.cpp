/*
 * Covers how the game pays the player outside a round: the welcome-back reward, the bonus wheel
 * with its spin button, the kitty gift shop and the level-up popups. Controllers are assembled by
 * hand from bare game objects, given a config, set up and then driven by calls and by steps of
 * simulated time, since many rewards arrive after waits or animations. The usual check is the
 * player's balance before and after, compared with the amount the controller says it won. Helpers
 * build the objects in the order the controllers need: references and config first, the filling or
 * initialising call last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "analytics/DevToDevAnalytic.h"
#include "backend/TimeManager.h"
#include "core/AudioManager.h"
#include "core/FormatUtility.h"
#include "core/config/DailyPrizeConfig.h"
#include "core/config/LevelsConfig.h"
#include "core/config/RewardUtility.h"
#include "engine/Debug.h"
#include "engine/audio/Sound.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "progression/BonusWheel.h"
#include "progression/BonusWheelEntry.h"
#include "progression/KittyGiftShopControllerBase.h"
#include "progression/NewLevelPopup.h"
#include "progression/WelcomeBackRewardManager.h"
#include "tests/progression/TasksFixture.h"

using namespace tasks_test;

namespace {

class RewardsAndWheelTest : public TasksTest {
protected:
    // Both values are static and outlive a test object, so they are reset here, before the base
    // fixture is taken down, and the next test starts from the same state.
    void TearDown() override {
        DevToDevAnalytic::ResetForTests();
        BonusWheelController::freeSpin = false;
        TasksTest::TearDown();
    }
    engine::Component& Host() { return *engine::GameObject::Create("Host")->AddComponent<FakeRoundController>(); }
};

// Away 1, 3 and 10 days with a two-day limit: the last two are welcomed back once each.
TEST_F(RewardsAndWheelTest, TheWelcomeBackRewardFollowsTheTimeAway) {
    WelcomeBackSettings settings = config->ApplicationConfig()->WelcomeBackSettings();
    settings.MinInactivityTime = 2 * 86400;
    settings.TimeOutForEvents = 5;
    struct Case {
        int days;
        bool rewarded;
    };
    for (const Case& c : {Case{1, false}, Case{3, true}, Case{10, true}}) {
        // The order matters: the clock moves on between the restart and StartObjects, so the new
        // session starts with the absence already behind it, and the coins are read only then.
        Restart();
        deviceClock->Advance(engine::TimeSpan::FromDays(c.days));
        StartObjects();
        const std::int64_t coins = player->Coins();
        WelcomeBackRewardManager manager(player, nullptr, popupsManager, &Host(), settings);
        manager.Start();
        // A second Start must change nothing: the coin count below allows for one reward only.
        manager.Start();
        player->CheckInactivityTime();
        EXPECT_EQ(manager.IsProcessing(), c.rewarded) << c.days;
        // The check waits for the analytics service, then for its time-out.
        DevToDevAnalytic::Initialized().Invoke();
        player->CheckInactivityTime();
        // Four seconds are inside the five-second time-out, so nothing is paid yet; the next 1.5
        // bring the total to 5.5 and the reward.
        Step(4);
        EXPECT_EQ(player->Coins(), coins) << c.days;
        Step(1.5);
        EXPECT_EQ(player->Coins(), coins + (c.rewarded ? RewardUtility::GetCoins(settings.Reward) : 0)) << c.days;
        EXPECT_FALSE(manager.IsProcessing());
        // The reward stamps the activity: a new check finds nothing.
        player->CheckInactivityTime();
        EXPECT_FALSE(manager.IsProcessing());
    }
}

TEST_F(RewardsAndWheelTest, WheelAmountsRoundAsTheWheelPays) {
    struct Case {
        int value, rounded;
    };
    // The cases fit steps of 5 below 100 and steps of 50 from 100 up, a half going up: 84 / 5 =
    // 16.8 gives 17 steps or 85, 108 / 50 = 2.16 gives 100, and 125 / 50 = 2.5 gives 150.
    for (const Case& c : {Case{84, 85}, Case{108, 100}, Case{125, 150}, Case{100, 100}, Case{102, 100}, Case{98, 100},
                         Case{7, 5}, Case{8, 10}, Case{0, 0}})
        EXPECT_EQ(BonusWheelController::RoundValue(c.value), c.rounded) << c.value;

    // The card price is the last unlocked room's; a VIP player takes the dearer of the two tracks.
    const std::int32_t unlocked = gameFlow->GetUnlockedGamesAmount(player->Level());
    const std::int32_t classic =
        std::dynamic_pointer_cast<BingoRoomConfig>(gameFlow->Games()[unlocked - 1]->RoomConfig)->CardPrice;
    EXPECT_EQ(BonusWheelController::GetCardPrice(*gameFlow, *player), classic);
}

// A wheel of twelve sectors around the centre and a pointer above it.
struct Wheel {
    BonusWheelController* controller;
    engine::GameObject* group;
    std::vector<RouletSectorUIController*> sectors;
};

// Builds the sectors 30 degrees apart whatever the count, so twelve close the circle. The same
// sectors go into the controller's list and into the returned one, in the same order, so one index
// serves for both. The struct holds plain pointers and frees nothing.
Wheel MakeWheel(std::size_t count = 12) {
    Wheel wheel;
    engine::GameObject* root = engine::GameObject::Create("BonusWheel");
    wheel.group = engine::GameObject::Create("Sectors", root);
    // The pointer hangs under the root and not under the sectors, so it stays in place while the
    // group turns.
    engine::GameObject* pointer = engine::GameObject::Create("Pointer", root);
    pointer->SetLocalPosition({0, 110, 0});
    wheel.controller = root->AddComponent<BonusWheelController>();
    for (std::size_t i = 0; i < count; ++i) {
        engine::GameObject* sectorObject = engine::GameObject::Create("Sector", wheel.group);
        sectorObject->SetLocalRotationZ(30.0f * static_cast<float>(i));
        auto* sector = sectorObject->AddComponent<RouletSectorUIController>();
        engine::GameObject* label = engine::GameObject::Create("Label", sectorObject);
        label->SetLocalPosition({0, 100, 0});
        sector->rewardCoinsCountLabel = label->AddComponent<engine::UILabel>();
        wheel.controller->rouletSectorsUIControllers.push_back(sector);
        wheel.sectors.push_back(sector);
    }
    wheel.controller->pointerNode = pointer;
    wheel.controller->sectorsGroupNode = wheel.group;
    return wheel;
}

TEST_F(RewardsAndWheelTest, SectorsTakeTheirAmountsAndTheSpinStopsOnASectorAndPaysIt) {
    Wheel wheel = MakeWheel();
    Step(0.02);
    // Card price 12 against the configured multipliers; sectors beyond the list keep their amounts.
    wheel.controller->SetupSectors(12);
    const auto& multipliers = config->DailyPrizeConfig()->Sectors;
    for (std::size_t i = 0; i < wheel.sectors.size(); ++i) {
        const int expected = i < multipliers.size() ? BonusWheelController::RoundValue(12 * multipliers[i]) : 0;
        EXPECT_EQ(wheel.sectors[i]->BingoChips(), expected) << i;
    }
    EXPECT_EQ(wheel.sectors[0]->rewardCoinsCountLabel->text(), "10");

    // With the limits equal there is only one travel and one duration to choose from.
    wheel.controller->minDragSectorsCount = wheel.controller->maxDragSectorsCoun = 8;
    wheel.controller->minSkipDuration = wheel.controller->maxSkipDuration = 1;
    player->DailyPrizes().Spins = 1;
    const std::int64_t chips = player->Bingo();
    const std::int64_t coins = player->Coins();
    wheel.controller->OnSpinClick();
    EXPECT_TRUE(wheel.controller->IsSpinning());
    // The bound of 2000 frames, about 67 seconds, turns a wheel that never stops into a failed
    // assertion instead of a hanging test.
    for (int i = 0; i < 2000 && wheel.controller->IsSpinning(); ++i) Step(1.0 / 30);
    ASSERT_FALSE(wheel.controller->IsSpinning());
    // Some sector stands under the pointer.
    RouletSectorUIController* won = wheel.controller->GetClosesSector();
    const float angle = won->GetAngle();
    // An angle just short of a full turn is also close to the pointer: 359.8 is 0.2 away, which
    // the minimum takes into account.
    EXPECT_LT(std::min(angle, 360 - angle), 0.5f);
    EXPECT_EQ(wheel.controller->BingoChipsWon(), won->BingoChips());
    // Adding a half before cutting off the fraction rounds a positive amount to the nearest whole:
    // 2.4 becomes 2 and 2.5 becomes 3.
    const std::int32_t rate = static_cast<std::int32_t>(std::trunc(won->BingoChips() / config->DailyPrizeConfig()->ChipsToCoinsRate + 0.5f));
    EXPECT_EQ(wheel.controller->CoinsWon(), rate);
    EXPECT_EQ(player->Bingo(), chips + won->BingoChips());
    EXPECT_EQ(player->Coins(), coins + rate);
    EXPECT_EQ(player->DailyPrizes().Spins, 0);
}

// A new player's rooms cost 1 or 2 a card: amounts that round to nothing still pay one step, so the
// spin never ends on an empty prize.
TEST_F(RewardsAndWheelTest, ASmallCardPriceStillPaysEverySector) {
    const auto& multipliers = config->DailyPrizeConfig()->Sectors;
    for (std::int32_t price : {1, 2, BonusWheelController::GetCardPrice(*gameFlow, *player)}) {
        Wheel wheel = MakeWheel();
        Step(0.02);
        wheel.controller->SetupSectors(price);
        for (std::size_t i = 0; i < multipliers.size() && i < wheel.sectors.size(); ++i) {
            const int rounded = BonusWheelController::RoundValue(price * multipliers[i]);
            // A product that rounds to zero is lifted to the smallest amount, but only for a
            // positive multiplier. At price 1 a multiplier of 2 gives 2, which is 0 in steps of 5
            // and so takes the minimum; a multiplier of 0 stays at 0.
            const int expected = multipliers[i] > 0 ? std::max(rounded, BonusWheelController::MIN_SECTOR_AMOUNT) : rounded;
            EXPECT_EQ(wheel.sectors[i]->BingoChips(), expected) << price << " " << i;
            EXPECT_EQ(wheel.sectors[i]->rewardCoinsCountLabel->text(), FormatUtility::FormatWithThousandsSeparator(expected));
        }
        wheel.controller->minSkipDuration = wheel.controller->maxSkipDuration = 1;
        player->DailyPrizes().Spins = 1;
        const std::int64_t chips = player->Bingo();
        wheel.controller->OnSpinClick();
        for (int i = 0; i < 2000 && wheel.controller->IsSpinning(); ++i) Step(1.0 / 30);
        ASSERT_FALSE(wheel.controller->IsSpinning());
        EXPECT_GE(wheel.controller->BingoChipsWon(), BonusWheelController::MIN_SECTOR_AMOUNT) << price;
        EXPECT_GT(wheel.controller->CoinsWon(), 0) << price;
        EXPECT_EQ(player->Bingo(), chips + wheel.controller->BingoChipsWon());
        engine::Destroy(&wheel.controller->gameObject());
        Step(0.02);
    }
}

TEST_F(RewardsAndWheelTest, TheDragTravelsTheGivenSectorsPlusTheAlignment) {
    Wheel wheel = MakeWheel();
    wheel.group->SetLocalRotationZ(12);
    wheel.controller->minDragSectorsCount = wheel.controller->maxDragSectorsCoun = 9;
    // Nine sectors are 270 degrees, and the travel is negative, that is clockwise. From 12 degrees
    // a travel of -282 ends at -270, a multiple of 30, so a sector stops exactly under the
    // pointer.
    const float d = wheel.controller->CalculateDragAngle();
    // The nearest sector on the left stands at 12 degrees (or 42): the travel brings it to a multiple of 30.
    EXPECT_FLOAT_EQ(std::fmod(std::fabs(d + 12.0f), 30.0f), 0.0f);
    EXPECT_LE(d, -240.0f);
    EXPECT_GE(d, -360.0f);
}

// Pegs every 30 degrees on the wheel, the pointer's direction half-way between two of them, then
// turned by `offset`; the pointer's contacts come from the wheel's turn.
PointerEvents* AddPegs(Wheel& wheel, float offset) {
    engine::GameObject* pointer = wheel.controller->pointerNode.Get();
    auto* events = pointer->AddComponent<PointerEvents>();
    events->wheel = wheel.group;
    for (int i = 0; i < 12; ++i) {
        engine::GameObject* peg = engine::GameObject::Create("Peg" + std::to_string(i), wheel.group);
        // 90 degrees is straight up, where the pointer stands, and 15 more is half a gap. With no
        // offset Peg0 is at 105 and Peg11 at 435, which is 75; the last factor turns degrees into
        // radians.
        const float angle = (90.0f + 15.0f + 30.0f * static_cast<float>(i) + offset) * 3.14159265f / 180.0f;
        peg->SetLocalPosition({100 * std::cos(angle), 100 * std::sin(angle), 0});
        events->pegs.push_back(peg);
    }
    wheel.controller->pointerEvents = events;
    return events;
}

TEST_F(RewardsAndWheelTest, PegsTouchThePointerAsTheWheelTurnsPastItInTheOrderTheyPass) {
    Wheel wheel = MakeWheel();
    PointerEvents* events = AddPegs(wheel, 0);
    std::vector<std::string> touched;
    engine::Subscription contacts =
        events->CollisionEnter.Add([&](engine::GameObject* peg) { touched.push_back(peg->name()); });
    Step(0.02);
    // A turn is added to the angle reached so far; the pegs are those expected to pass during that
    // one step, in order.
    struct Case {
        float turn;
        std::vector<std::string> pegs;
    };
    // Peg0 stands 15 degrees anticlockwise of the pointer, Peg11 15 degrees clockwise.
    const std::vector<Case> cases = {
        {10, {}},
        {10, {"Peg11"}},  // 20 in all: Peg11 passed
        {-20, {"Peg11"}},  // back over it
        {-95, {"Peg0", "Peg1", "Peg2"}},  // one frame, three pegs, nearest first
        {160, {"Peg2", "Peg1", "Peg0", "Peg11", "Peg10"}},
        {0, {}},
    };
    // The turns add up to 10, 20, 0, -95, 65 and 65 degrees. At -95 the pegs that began 15, 45 and
    // 75 degrees ahead have passed and the one at 105, Peg3, has not. On the way to 65 those three
    // pass again in reverse, followed by Peg11 and Peg10 from 15 and 45 degrees on the other side;
    // Peg9 at 75 falls ten short.
    for (const Case& c : cases) {
        touched.clear();
        wheel.group->SetLocalRotationZ(wheel.group->localRotationZ() + c.turn);
        Step(0.02);
        EXPECT_EQ(touched, c.pegs) << c.turn;
    }
}

TEST_F(RewardsAndWheelTest, TheTickerTicksForEveryPegAfterTheWindUpAndOnlyAboveTheSpeedLimit) {
    engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
    for (const float maxSpeed : {100.0f, 20.0f}) {
        Wheel wheel = MakeWheel();
        // The first peg stands 5 degrees clockwise of the pointer: the wind-up (15 degrees anticlockwise)
        // takes it past the pointer before the ticker listens.
        PointerEvents* events = AddPegs(wheel, -20);
        int contacts = 0;
        engine::Subscription counted = events->CollisionEnter.Add([&](engine::GameObject*) { ++contacts; });
        std::vector<float> volumes;
        engine::Subscription played = engine::SoundSystem::Get().PlayRequested.Add(
            [&](std::string_view name, float volume) {
                if (name == "WheelTicker") volumes.push_back(volume);
            });
        wheel.controller->maxSpeed = maxSpeed;
        wheel.controller->minSkipDuration = wheel.controller->maxSkipDuration = 1;
        wheel.controller->minDragSectorsCount = wheel.controller->maxDragSectorsCoun = 8;
        player->DailyPrizes().Spins = 1;
        Step(0.02);
        wheel.controller->OnSpinClick();
        float last = wheel.group->localRotationZ();
        float backwards = 0;
        // Stays at -1 if the wheel never turns anticlockwise, so the later check for 1 also proves
        // that a wind-up took place.
        int windUpContacts = -1;
        for (int i = 0; i < 4000 && wheel.controller->IsSpinning(); ++i) {
            Step(1.0 / 30);
            float now = wheel.group->localRotationZ();
            // Brings the difference into the range from -180 to 180, so crossing the zero mark is
            // no jump: from 2 to 358 is -4 and not 356. This holds as long as a frame turns the
            // wheel by less than half a circle.
            float turn = std::remainder(now - last, 360.0f);
            last = now;
            // Overwritten on each anticlockwise frame, so it ends as the count at the end of the
            // wind-up; the other frames add up the way back.
            if (turn > 0) windUpContacts = contacts;
            else backwards -= turn;
        }
        ASSERT_FALSE(wheel.controller->IsSpinning());
        // A wind-up of 15 degrees passes the peg at 5 and not the next one at 35. That contact
        // gives no tick, hence the one taken off the count below.
        EXPECT_EQ(windUpContacts, 1) << maxSpeed;
        if (maxSpeed <= 20) {
            EXPECT_TRUE(volumes.empty());
            EXPECT_GT(contacts, 10);
            continue;
        }
        // One tick per peg passed on the way back, each at full speed's volume.
        EXPECT_EQ(static_cast<int>(volumes.size()), contacts - 1);
        // Pegs are 30 degrees apart, so the way back divided by 30 gives the ticks, give or take
        // one for the unfinished gaps at either end.
        EXPECT_NEAR(static_cast<float>(volumes.size()), backwards / 30.0f, 1.0f);
        for (float volume : volumes) EXPECT_FLOAT_EQ(volume, 1.0f);
        engine::Destroy(&wheel.controller->gameObject());
        Step(0.02);
    }
}

TEST_F(RewardsAndWheelTest, DaysViewsMarkTheReachedDays) {
    auto* verdane = engine::GameObject::Create("Days")->AddComponent<VerdaneDaysView>();
    for (int i = 0; i < 5; ++i) {
        verdane->activeDays.push_back(engine::GameObject::Create("On"));
        verdane->inactiveDays.push_back(engine::GameObject::Create("Off"));
    }
    // Days count from 1: with two reached, the second, index 1, is lit and the third, index 2, is
    // not.
    verdane->Initialize(2);
    EXPECT_TRUE(verdane->activeDays[1]->activeSelf());
    EXPECT_FALSE(verdane->inactiveDays[1]->activeSelf());
    EXPECT_FALSE(verdane->activeDays[2]->activeSelf());
    EXPECT_TRUE(verdane->inactiveDays[2]->activeSelf());
    verdane->inactiveDays.pop_back();
    try {
        verdane->Initialize(1);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Active and inactive days count must be equal!");
    }
}

TEST_F(RewardsAndWheelTest, TheSpinButtonGrantsByTheStreakWithoutABackendAndCountsDown) {
    auto prizeConfig = config->DailyPrizeConfig();
    DailyPrizes& prizes = player->DailyPrizes();
    struct Case {
        int dayInRow;
        int before, after;
    };
    // A streak of four days grants one spin, 0 to 1, and a streak of five grants two, 1 to 3.
    for (const Case& c : {Case{4, 0, 1}, Case{5, 1, 3}}) {
        prizes.Spins = c.before;
        // The starting day counts as day 1, so the tracking date lies one day less than the streak
        // in the past.
        prizes.StartTrackingDateUtc = TimeManager::UtcTime() - engine::TimeSpan::FromDays(c.dayInRow - 1);
        prizes.SetLastRewardDateUtc(TimeManager::UtcTime() - engine::TimeSpan::FromDays(2));
        ASSERT_EQ(prizes.GetDayInRow(), c.dayInRow);
        auto loader = std::make_shared<BonusWheelLoader>(scenes, nullptr, popupsManager, nullptr, player, prizeConfig,
                                                         PlayfabMode::Disabled);
        loader->Load();
        EXPECT_EQ(prizes.Spins, c.after) << c.dayInRow;
        EXPECT_TRUE(loader->IsFinished());
        // A second tap before the delay grants nothing.
        auto again = std::make_shared<BonusWheelLoader>(scenes, nullptr, popupsManager, nullptr, player, prizeConfig,
                                                        PlayfabMode::Disabled);
        again->Load();
        EXPECT_EQ(prizes.Spins, c.after);
    }
    // With the backend on but not connected nothing is granted.
    prizes.SetLastRewardDateUtc(TimeManager::UtcTime() - engine::TimeSpan::FromDays(2));
    // The last reward was just moved two days back, so the delay is over and the lack of a
    // connection is what withholds the grant.
    auto offline = std::make_shared<BonusWheelLoader>(scenes, nullptr, popupsManager, nullptr, player, prizeConfig,
                                                      PlayfabMode::Enabled);
    offline->Load();
    EXPECT_EQ(prizes.Spins, 3);

    // Spins held keep the button up before the delay has passed.
    auto* group = engine::GameObject::Create("Spin")->AddComponent<SpinGroupBaseController>();
    group->spinButtonGroupObject = engine::GameObject::Create("Button");
    group->nextSpinTimerGroupObject = engine::GameObject::Create("Timer");
    group->spinTimerLabel = engine::GameObject::Create("Label")->AddComponent<engine::UILabel>();
    prizes.SetLastRewardDateUtc(TimeManager::UtcTime() - engine::TimeSpan::FromSeconds(prizeConfig->DailyPrizeDelay - 3));
    group->SetupSpinControl(&prizes, prizeConfig);
    EXPECT_FALSE(group->NeedTimer());
    EXPECT_TRUE(group->spinButtonGroupObject->activeSelf());
    // A tap then opens the wheel for them and grants nothing more.
    auto held = std::make_shared<BonusWheelLoader>(scenes, nullptr, popupsManager, nullptr, player, prizeConfig,
                                                   PlayfabMode::Enabled);
    // The backend is still not connected, yet this load finishes, because the held spins need no
    // grant.
    held->Load();
    EXPECT_TRUE(held->IsFinished());
    EXPECT_EQ(prizes.Spins, 3);
    EXPECT_TRUE(scenes->IsLoading());
    // Lets the scene load end before the timer is looked at; these frames use up at most 0.2 s of
    // the three seconds left.
    for (int i = 0; i < 10 && scenes->IsLoading(); ++i) Step(0.02);
    // Without spins the group waits for the delay, then shows the button.
    prizes.Spins = 0;
    group->SetupSpinControl(&prizes, prizeConfig);
    EXPECT_TRUE(group->NeedTimer());
    EXPECT_FALSE(group->spinButtonGroupObject->activeSelf());
    Step(0.5);
    // Of the three seconds, half a second and the loading frames have gone, so between 2.3 and 2.5
    // are left, shown as 2 whole seconds.
    EXPECT_EQ(group->spinTimerLabel->text(), "00:00:02");
    Step(3);
    Step(0.1);
    EXPECT_FALSE(group->NeedTimer());
    EXPECT_TRUE(group->spinButtonGroupObject->activeSelf());
    EXPECT_FALSE(group->nextSpinTimerGroupObject->activeSelf());
}

TEST_F(RewardsAndWheelTest, ADestroyedDaysCheckerLeavesNoHandlerBehind) {
    int checks = 0;
    auto sub = player->InactivityTimeChecking.Add([&] { ++checks; });
    auto* checker = engine::GameObject::Create("Checker")->AddComponent<BonusWheelDaysChecker>();
    Step(0.02);
    TimeManager::Updated().Invoke();
    EXPECT_EQ(checks, 1);
    engine::DestroyImmediate(&checker->gameObject());
    TimeManager::Updated().Invoke();
    EXPECT_EQ(checks, 1);
}

class KittyTest : public RewardsAndWheelTest {
protected:
    // Builds a shop whose boxes have one label each and fills them from the entries. The tag
    // object, the provider and the boxes have to be in place before FillBoxes, which reads them;
    // what FillBoxes throws comes out of here. Each call replaces the tag's entries and adds
    // another shop.
    KittyGiftShopControllerBase& MakeShop(int boxCount, const Json& entries) {
        tags->SetObjectByTag("kitty_shop", entries);
        auto* shop = engine::GameObject::Create("KittyGiftShop")->AddComponent<KittyGiftShopControllerBase>();
        shop->tagConfigProvider = tags.get();
        for (int i = 0; i < boxCount; ++i) {
            auto* box = engine::GameObject::Create("Box", &shop->gameObject())->AddComponent<Box>();
            box->scoreLabels.push_back(engine::GameObject::Create("Label", &box->gameObject())->AddComponent<engine::UILabel>());
            shop->boxes.push_back(box);
        }
        shop->FillBoxes();
        return *shop;
    }
    const LevelConfig& VipRow() const {
        return config->LevelsConfig()->GetConfigForLevel(XPMode::VIP, player->Experience().LevelVIP());
    }
};

TEST_F(KittyTest, ThreeBoxesOpenTheOthersAreRevealedAndTheAmountsArePaid) {
    // Reward 1 is paid in coins and 6 in bingo chips.
    const Json entries = Json::parse(R"([{"Reward": 1, "Multiplier": 2.5}, {"Reward": 1, "Multiplier": 1},
        {"Reward": 6, "Multiplier": 2}, {"Reward": 1, "Multiplier": 0.0004}, {"Reward": 6, "Multiplier": 1},
        {"Reward": 1, "Multiplier": 3}])");
    KittyGiftShopControllerBase& shop = MakeShop(6, entries);
    std::int64_t total = 0;
    for (const auto& box : shop.boxes) {
        EXPECT_EQ(box->scoreLabels[0]->text(), FormatUtility::FormatWithThousandsSeparator(box->RewardCount));
        total += box->RewardCount;
    }
    EXPECT_GT(total, 0);
    const std::int64_t coins = player->Coins();
    const std::int64_t chips = player->Bingo();
    shop.boxes[0]->OnClick();
    // A box opened once does not count again, and after boxes 0, 2 and 4 the limit of three is
    // reached, so the tap on box 5 is refused.
    shop.boxes[0]->OnClick();
    shop.boxes[2]->OnClick();
    shop.boxes[4]->OnClick();
    shop.boxes[5]->OnClick();
    EXPECT_EQ(shop.OpenedBoxesCount(), 3);
    EXPECT_FALSE(shop.boxes[5]->IsOpened);
    std::int32_t wonCoins = 0, wonChips = 0;
    for (int i : {0, 2, 4})
        (shop.boxes[i]->RewardType == EntityType::money ? wonCoins : wonChips) += shop.boxes[i]->RewardCount;
    EXPECT_EQ(shop.Coins(), wonCoins);
    EXPECT_EQ(shop.Bingo(), wonChips);
    // Three closed boxes 0.2 s apart, then 0.2 s more (each wait ends on a frame of 0.02 s).
    for (int i = 0; i < 39; ++i) Step(0.02);
    // 39 frames are 0.78 s, just under the four waits of 0.2 s; 47 frames are 0.94 s, which leaves
    // each wait room to overrun by a frame.
    EXPECT_FALSE(shop.IsRewarded());
    for (int i = 0; i < 8; ++i) Step(0.02);
    EXPECT_TRUE(shop.IsRewarded());
    EXPECT_EQ(player->Coins(), coins + wonCoins);
    EXPECT_EQ(player->Bingo(), chips + wonChips);
}

TEST_F(KittyTest, AmountsScaleTheVipLevelReward) {
    KittyGiftShopControllerBase& shop = MakeShop(1, Json::parse(R"([{"Reward": 1, "Multiplier": 2.5}])"));
    // The product is rounded with a half going up: for a level reward of 101 coins, 252.5 would
    // become 253.
    EXPECT_EQ(shop.boxes[0]->RewardCount, static_cast<std::int32_t>(std::trunc(2.5f * VipRow().LevelUpRewardCoins + 0.5f)));
    KittyGiftShopControllerBase& tiny = MakeShop(1, Json::parse(R"([{"Reward": 6, "Multiplier": 0.0004}])"));
    EXPECT_EQ(tiny.boxes[0]->RewardCount,
              static_cast<std::int32_t>(std::trunc(0.0004f * VipRow().LevelUpRewardBingoChips + 0.5f)));
    EXPECT_THROW(MakeShop(1, Json::parse(R"([{"Reward": 2, "Multiplier": 1}])")), std::out_of_range);
}

// An amount too large for a box stops at the largest one instead of wrapping round.
TEST_F(KittyTest, AnAmountBeyondTheIntegerRangeStopsAtTheLargest) {
    // The amount must overflow for the test to mean anything: two times 1e9 still fits below
    // 2,147,483,647, three times does not.
    ASSERT_GT(VipRow().LevelUpRewardCoins, 2);
    KittyGiftShopControllerBase& shop = MakeShop(1, Json::parse(R"([{"Reward": 1, "Multiplier": 1e9}])"));
    EXPECT_EQ(shop.boxes[0]->RewardCount, std::numeric_limits<std::int32_t>::max());
}

// A box pays, it never takes: a multiplier out of range is logged and the box holds nothing.
TEST_F(KittyTest, AMultiplierOutOfRangeIsLoggedAndFillsItsBoxWithNothing) {
    // JSON has no literals for NaN and infinity, so those two are passed as strings.
    for (const char* multiplier : {"-2", "\"NaN\"", "\"-Infinity\""}) {
        SCOPED_TRACE(multiplier);
        engine::LogCapture log;
        KittyGiftShopControllerBase& shop =
            MakeShop(1, Json::parse(std::string(R"([{"Reward": 1, "Multiplier": )") + multiplier + "}]"));
        EXPECT_EQ(shop.boxes[0]->RewardCount, 0);
        EXPECT_TRUE(log.ContainsError("[TAG_CONFIG] The tag configuration's \"kitty_shop[0].Multiplier\""));
    }
}

TEST_F(KittyTest, AListShorterThanTheBoxesIsLoggedAndTheRestStayEmpty) {
    engine::LogCapture log;
    KittyGiftShopControllerBase& shop =
        MakeShop(5, Json::parse(R"([{"Reward": 1, "Multiplier": 1}, {"Reward": 6, "Multiplier": 1}])"));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("[KITTY_SHOP] FAILURE: FillBoxes"), std::string::npos);
    int empty = 0;
    for (const auto& box : shop.boxes) empty += box->IsEmpty();
    EXPECT_EQ(empty, 3);
    // Empty boxes cannot be opened, so the game is over once the two real ones are open.
    EXPECT_EQ(shop.BoxesToOpen(), 2);
    const std::int64_t coins = player->Coins();
    const std::int64_t chips = player->Bingo();
    for (const auto& box : shop.boxes) box->OnClick();
    EXPECT_EQ(shop.OpenedBoxesCount(), 2);
    for (int i = 0; i < 60 && !shop.IsRewarded(); ++i) Step(0.02);
    ASSERT_TRUE(shop.IsRewarded());
    EXPECT_EQ(player->Coins(), coins + VipRow().LevelUpRewardCoins);
    EXPECT_EQ(player->Bingo(), chips + VipRow().LevelUpRewardBingoChips);
}

TEST_F(KittyTest, WithNoEntryAtAllTheGameIsOverAtOnceAndPaysNothing) {
    engine::LogCapture log;
    KittyGiftShopControllerBase& shop = MakeShop(3, Json::array());
    EXPECT_EQ(shop.BoxesToOpen(), 0);
    const std::int64_t coins = player->Coins();
    // No box is tapped: with nothing to open the shop has to finish by itself.
    for (int i = 0; i < 60 && !shop.IsRewarded(); ++i) Step(0.02);
    ASSERT_TRUE(shop.IsRewarded());
    EXPECT_EQ(shop.Coins(), 0);
    EXPECT_EQ(player->Coins(), coins);
}

class LevelUpTest : public RewardsAndWheelTest {
protected:
    // Builds the wheel popup with three sector labels. Label i shows the sector at i + 1: the
    // first sector's amount has no label. Initialize comes last, as it needs the tag's sectors and
    // the labels; coins and chips are the level reward that the multipliers scale.
    NewLevelVIPPopupController& MakeVip(const Json& sectors, std::int32_t coins, std::int32_t chips) {
        tags->SetObjectByTag("level_up_vip_sectors", sectors);
        engine::GameObject* object = engine::GameObject::Create("NewLevelVIP");
        auto* view = object->AddComponent<NewLevelVIPPopupView>();
        for (int i = 0; i < 3; ++i)
            view->sectorLabels.push_back(engine::GameObject::Create("Sector", object)->AddComponent<engine::UILabel>());
        view->coinsRewardLabel = engine::GameObject::Create("Coins", object)->AddComponent<engine::UILabel>();
        view->bingoRewardLabel = engine::GameObject::Create("Chips", object)->AddComponent<engine::UILabel>();
        auto* popup = object->AddComponent<NewLevelVIPPopupController>();
        popup->tagConfigProvider = tags.get();
        popup->Initialize(player, coins, chips, scenes, 1);
        return *popup;
    }
};

TEST_F(LevelUpTest, TheVipWheelShowsItsSectorsAndPaysWhatItShowsBeyondTheLevelReward) {
    // All the weight is on the first sector, so the spin can only land there.
    NewLevelVIPPopupController& labels = MakeVip(Json::parse(R"([{"AnimationName": "a", "Multiplier": 0, "Probability": 1},
        {"AnimationName": "b", "Multiplier": 1, "Probability": 0}, {"AnimationName": "c", "Multiplier": 2, "Probability": 0},
        {"AnimationName": "d", "Multiplier": 5, "Probability": 0}])"), 1000, 0);
    auto* view = labels.GetComponent<NewLevelVIPPopupView>();
    EXPECT_EQ(view->sectorLabels[0]->text(), "1,000");
    EXPECT_EQ(view->sectorLabels[1]->text(), "2,000");
    EXPECT_EQ(view->sectorLabels[2]->text(), "5,000");
    // A zero sector pays nothing more.
    const std::int64_t before = player->Coins();
    labels.Spin();
    labels.CollectWheel();
    // The wheel pays the difference to the level reward and not less than nothing: 0 less the 1000
    // already given does not take coins back.
    EXPECT_EQ(labels.RewardCoins(), 0);
    EXPECT_EQ(player->Coins(), before);

    NewLevelVIPPopupController& wheel =
        MakeVip(Json::parse(R"([{"AnimationName": "x", "Multiplier": 1.5, "Probability": 1}])"), 333, 7);
    const std::int64_t coins = player->Coins();
    const std::int64_t chips = player->Bingo();
    wheel.Spin();
    // The second spin and the second collect must change nothing: 1.5 times 333 is 499.5, shown as
    // 500, and 1.5 times 7 is 10.5, shown as 11.
    wheel.Spin();
    EXPECT_EQ(wheel.RewardCoins(), 500);
    EXPECT_EQ(wheel.RewardBingo(), 11);
    EXPECT_EQ(wheel.GetComponent<NewLevelVIPPopupView>()->coinsRewardLabel->text(), "500");
    wheel.CollectWheel();
    wheel.CollectWheel();
    // 333 coins and 7 chips came with the round; the wheel adds the rest of what it showed.
    EXPECT_EQ(player->Coins(), coins + 167);
    EXPECT_EQ(player->Bingo(), chips + 4);
}

// A sector's multiplier and weight are amounts: out of range they are logged and read as 0, so the
// wheel neither shows a negative prize nor draws by a broken weight.
TEST_F(LevelUpTest, SectorsOutOfRangeAreLoggedAndReadAsNothing) {
    engine::LogCapture log;
    // After the bad weights are read as 0 only the first sector, with weight 1, can be drawn; its
    // multiplier of -2 is read as 0 too.
    NewLevelVIPPopupController& wheel = MakeVip(Json::parse(R"([{"AnimationName": "a", "Multiplier": -2, "Probability": 1},
        {"AnimationName": "b", "Multiplier": -1, "Probability": "NaN"}, {"AnimationName": "c", "Multiplier": 1, "Probability": -4},
        {"AnimationName": "d", "Multiplier": 2, "Probability": 0}])"), 1000, 10);
    auto* view = wheel.GetComponent<NewLevelVIPPopupView>();
    EXPECT_EQ(view->sectorLabels[0]->text(), "0");
    for (const char* where : {"level_up_vip_sectors[0].Multiplier", "level_up_vip_sectors[1].Multiplier",
                              "level_up_vip_sectors[1].Probability", "level_up_vip_sectors[2].Probability"})
        EXPECT_TRUE(log.ContainsError(std::string("[TAG_CONFIG] The tag configuration's \"") + where + "\"")) << where;
    const std::int64_t coins = player->Coins();
    wheel.Spin();
    wheel.CollectWheel();
    EXPECT_EQ(wheel.RewardCoins(), 0);
    EXPECT_EQ(player->Coins(), coins);
}

// The wheel's amounts are sums in single precision: above 2^23 a half is a tie that rounds to even,
// and an amount beyond the integer range stops at the largest one instead of wrapping round.
TEST_F(LevelUpTest, TheVipWheelScalesInSinglePrecisionAndSaturates) {
    NewLevelVIPPopupController& wheel = MakeVip(Json::parse(R"([{"AnimationName": "a", "Multiplier": 0, "Probability": 0},
        {"AnimationName": "b", "Multiplier": 5, "Probability": 1}, {"AnimationName": "c", "Multiplier": 1e6, "Probability": 0}])"),
                                                2000001, 3);
    auto* view = wheel.GetComponent<NewLevelVIPPopupView>();
    // Five times 2000001 is 10000005. Adding the half for rounding gives a value half-way between
    // two floats, whose spacing is 1 at this size, and the tie goes to the even 10000006.
    EXPECT_EQ(view->sectorLabels[0]->text(), "10,000,006");
    EXPECT_EQ(view->sectorLabels[1]->text(), "2,147,483,647");
    wheel.Spin();
    EXPECT_EQ(wheel.RewardCoins(), 10000006);
    // Small amounts are not affected: 15 plus a half is exact in a float and is cut back to 15.
    EXPECT_EQ(wheel.RewardBingo(), 15);
}

TEST_F(LevelUpTest, TheClassicPopupShowsOneCellPerReward) {
    struct Case {
        std::int32_t coins, chips;
        std::size_t cells;
        std::string first;
    };
    // Where there are coins they take the first cell; chips come first only when the coins are 0.
    for (const Case& c : {Case{500, 0, 1, "500"}, Case{0, 40, 1, "40"}, Case{500, 40, 2, "500"}}) {
        engine::GameObject* object = engine::GameObject::Create("NewLevel");
        auto* view = object->AddComponent<NewLevelPopupView>();
        auto* grid = engine::GameObject::Create("Grid", object)->AddComponent<engine::UIGrid>();
        // The grid starts with this one cell; two rewards need a second one added by Setup, one
        // reward uses it as it is.
        engine::GameObject* cell = engine::GameObject::Create("Cell", &grid->gameObject());
        cell->AddComponent<engine::UISprite>();
        engine::GameObject::Create("Amount", cell)->AddComponent<engine::UILabel>();
        view->gridWithRewardsCounters = grid;
        view->Setup(7, c.coins, c.chips);
        EXPECT_EQ(grid->gameObject().childCount(), c.cells);
        EXPECT_EQ(grid->gameObject().GetChild(0)->GetComponentInChildren<engine::UILabel>()->text(), c.first);
        EXPECT_EQ(grid->gameObject().GetChild(0)->GetComponentInChildren<engine::UISprite>()->spriteName(),
                  c.coins > 0 ? "icon_money" : "icon_bingo");
    }
}

}  // namespace
