/*
 * Runs the bonus wheel from pricing its sectors to leaving the scene. Start sets each sector's
 * chips from a card price, and a spin click starts a coroutine that winds the wheel back, runs it
 * at full speed and brakes it onto a sector. The sector nearest the pointer is credited at once,
 * while bingoChips and coins keep the amounts for the later collect click. Collecting goes through
 * an offer or straight to the popup, and hiding the popup loads the next scene. PointerEvents
 * reports the pegs passing the pointer, which drive the ticking sound.
 */
#include "progression/BonusWheel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "backend/PlayFabManager.h"
#include "core/AudioManager.h"
#include "core/FormatUtility.h"
#include "core/GameContext.h"
#include "core/InputManager.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/ScenesManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/DailyPrizeConfig.h"
#include "core/config/GameFlow.h"
#include "core/config/Localisation.h"
#include "core/config/RewardUtility.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "monetization/OffersManager.h"
#include "monetization/VIPManager.h"
#include "player/Player.h"
#include "ui/EscapeButtonHandler.h"
#include "ui/Popup.h"
#include "ui/PopupsManager.h"
#include "ui/RewardView.h"

// ---- sectors and days ----

void RouletSectorUIController::Setup(std::int32_t chips) {
    // The number is kept beside its text because the spin pays this value; a missing label only
    // loses the display.
    bingoChips = chips;
    if (auto* label = rewardCoinsCountLabel.Get()) label->SetText(FormatUtility::FormatWithThousandsSeparator(chips));
}

// Brings the rotation into 0 up to, but not including, 360. The remainder keeps its sign, so -30
// first comes out negative and becomes 330.
float RouletSectorUIController::GetAngle() const {
    float angle = std::fmod(gameObject().rotationZ(), 360.0f);
    if (angle < 0) angle += 360.0f;
    // A tiny negative angle such as -0.000001 plus 360 rounds to exactly 360 in a float, which
    // would break the range, so it is returned as 0.
    return angle >= 360.0f ? 0.0f : angle;
}

// The sector searches measure to this point; without a label the sector's own position stands in.
engine::Vector3 RouletSectorUIController::GetLabelPosition() const {
    if (auto* label = rewardCoinsCountLabel.Get()) return label->gameObject().position();
    return gameObject().position();
}

void ClassicDaysView::Initialize(std::int32_t day) {
    for (std::size_t i = 0; i < daysData.size(); ++i) {
        // The day is a count, so day 3 marks indexes 0, 1 and 2. Comparing as signed 64-bit keeps
        // a negative day below every index instead of turning it into a huge unsigned number.
        const bool reached = static_cast<std::int64_t>(i) < day;
        const engine::Color color = reached ? dayReachedColor : dayUnreachedColor;
        DayData& data = daysData[i];
        if (auto* title = data.dayTitle.Get()) title->SetColor(color);
        for (auto& label : data.otherLabels)
            if (label.Get()) label->SetColor(color);
        if (auto* bg = data.bgSprite.Get()) bg->SetSpriteName(reached ? "bg_day_reached" : "bg_day_unreached");
    }
}

void VerdaneDaysView::Initialize(std::int32_t day) {
    // Checked before the loop, so lists of different length throw with no day switched yet.
    if (activeDays.size() != inactiveDays.size()) throw std::logic_error("Active and inactive days count must be equal!");
    for (std::size_t i = 0; i < activeDays.size(); ++i) {
        const bool reached = static_cast<std::int64_t>(i) < day;
        if (auto* active = activeDays[i].Get()) active->SetActive(reached);
        if (auto* inactive = inactiveDays[i].Get()) inactive->SetActive(!reached);
    }
}

void RouletSectorUIController::Reflect(engine::Fields& f) { f.Ref("rewardCoinsCountLabel", rewardCoinsCountLabel); }

void DayData::Reflect(engine::Fields& f) {
    f.Ref("bgSprite", bgSprite);
    f.Ref("dayTitle", dayTitle);
    f.Refs("otherLabels", otherLabels);
}

void ClassicDaysView::Reflect(engine::Fields& f) {
    f.Value("dayReachedColor", dayReachedColor);
    f.Value("dayUnreachedColor", dayUnreachedColor);
    f.Records("daysData", daysData);
}

void VerdaneDaysView::Reflect(engine::Fields& f) {
    f.Refs("activeDays", activeDays);
    f.Refs("inactiveDays", inactiveDays);
}

void BonusWheelRewardPopupView::Setup(const RewardDictionary& reward) {
    if (OfferRewardView* view = rewardView.Get()) view->Initialize(reward, 1);
}

void BonusWheelRewardPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("rewardView", rewardView);
}

void BonusWheelRewardPopupController::Setup(const RewardDictionary& popupReward) {
    // The reward is stored even when the popup's view is missing or of another type.
    reward = popupReward;
    if (auto* view = dynamic_cast<BonusWheelRewardPopupView*>(PopupView())) view->Setup(reward);
}

// ---- the wheel ----

std::int32_t BonusWheelController::RoundValue(std::int32_t value) {
    // The step is 5 up to and including 100, and 50 from 101 on.
    return MathUtility::Round(value, value <= 100 ? 5 : 50);
}

// Takes the price of the last unlocked classic room and, for club members, of the last unlocked
// VIP room, and returns the higher one. With no usable room on either side the result is 0.
std::int32_t BonusWheelController::GetCardPrice(const GameFlow& gameFlow, const Player& player) {
    auto price = [](const GameList& games, std::int32_t unlocked) -> std::int32_t {
        // The unlocked amount is one-based: 3 reads index 2. Zero, a negative amount or one past
        // the list's end gives no price instead of an invalid index.
        if (unlocked <= 0 || unlocked > static_cast<std::int32_t>(games.size())) return 0;
        // A game whose room config is not a BingoRoomConfig counts as price 0.
        auto room = std::dynamic_pointer_cast<BingoRoomConfig>(games[static_cast<std::size_t>(unlocked - 1)]->RoomConfig);
        return room ? room->CardPrice : 0;
    };
    const std::int32_t level = player.Level();
    const std::int32_t classic = price(gameFlow.Games(), gameFlow.GetUnlockedGamesAmount(level));
    const std::int32_t vip =
        player.InVIPClub() ? price(gameFlow.GamesVIP(), gameFlow.GetUnlockedGamesAmountVIP(level)) : 0;
    return std::max(classic, vip);
}

BonusWheelController::BonusWheelController() = default;
BonusWheelController::~BonusWheelController() = default;

// Fetches the player and the prize config that Start works with. When no config is found the
// sectors get no amounts and the coin rate counts as 0.
void BonusWheelController::Awake() {
    player = Player::Instance();
    if (auto config = GameContext::BingoConfig()) dailyPrizeConfig = config->DailyPrizeConfig();
    // The spin and collect buttons call these by name.
    RegisterMessage("OnSpinClick", [this](const std::optional<std::string>&) { OnSpinClick(); });
    RegisterMessage("OnCollectClick", [this](const std::optional<std::string>&) { OnCollectClick(); });
}

void BonusWheelController::Reflect(engine::Fields& f) {
    f.Ref("daysView", daysView);
    f.Ref("rewardView", rewardView);
    f.Ref("collectBtnTitleLabel", collectBtnTitleLabel);
    f.Ref("pointerSpinBtnLabel", pointerSpinBtnLabel);
    f.Ref("pointerNode", pointerNode);
    f.Ref("rootAnimator", rootAnimator);
    f.Ref("pointerEvents", pointerEvents);
    f.Refs("rouletSectorsUIControllers", rouletSectorsUIControllers);
    f.Ref("sectorsGroupNode", sectorsGroupNode);
    f.Ref("spinWheelButton", spinWheelButton);
    f.Value("stretchingDuration", stretchingDuration);
    f.Value("stretchingSpeed", stretchingSpeed);
    f.Value("maxSpeed", maxSpeed);
    f.Value("minSkipDuration", minSkipDuration);
    f.Value("maxSkipDuration", maxSkipDuration);
    f.Value("minDragSectorsCount", minDragSectorsCount);
    f.Value("maxDragSectorsCoun", maxDragSectorsCoun);
    f.Ref("fakePointer", fakePointer);
}

void BonusWheelController::Start() {
    Player* p = player.Get();
    // Pricing needs both the game flow and the player; without either, the sectors keep the values
    // they had.
    if (auto flow = GameContext::GameFlow(); flow && p) SetupSectors(GetCardPrice(*flow, *p));
    if (auto* label = pointerSpinBtnLabel.Get()) label->SetText(Localisation::GetString("BingoRoulet_pointerSpinBtn"));
    if (auto* label = collectBtnTitleLabel.Get()) label->SetText(Localisation::GetString("BingoRoulet_collectBtnTitle"));
    if (auto* days = daysView.Get(); days && p) days->Initialize(p->DailyPrizes().GetDayInRow());
    if (auto* animator = rootAnimator.Get()) animator->SetBool("FreeSpin", freeSpin);
    escapeButtonHandler = std::make_unique<SlotEscapeButtonHandler>(InputManager::Instance(), ScenesManager::Instance(),
                                                                    PopupsManager::Instance());
    offersManager = OffersManager::Instance();
    // Finished offers from other locations arrive here too, so the handler passes on whether this
    // one belongs to the wheel.
    if (OffersManager* offers = offersManager.Get())
        offerFinished = offers->OfferFinished.Add(
            [this](OffersManager&, const OffersManager::OfferFinishedEventArgs& args) {
                OnOfferFinished(args.Location == ScenarioLocation::FinishWheelMinigame, args.SuccessfulResult, args.Reward);
            });
}

// The subscriptions hold handlers that use this object, so they are dropped here, before it goes
// away. The escape handler is disposed before it is released.
void BonusWheelController::OnDestroy() {
    if (escapeButtonHandler) escapeButtonHandler->Dispose();
    escapeButtonHandler.reset();
    offerFinished.Reset();
    ticker.Reset();
    congratulationHidden.Reset();
}

void BonusWheelController::SetupSectors(std::int32_t cardPrice) {
    if (!dailyPrizeConfig) return;
    const auto& multipliers = dailyPrizeConfig->Sectors;
    // Only the pairs present in both lists are set, so a surplus multiplier or sector is left
    // alone.
    const std::size_t count = std::min(multipliers.size(), rouletSectorsUIControllers.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The price is widened before multiplying, so a large product is capped instead of
        // wrapping: 3,000,000 times 1,000 is 3,000,000,000, which becomes 2,147,483,647 before
        // rounding.
        const std::int64_t amount = static_cast<std::int64_t>(cardPrice) * multipliers[i];
        const auto clamped = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            amount, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        // Small card prices round a positive amount down to nothing, and the wheel would pay 0 under
        // "You won": a positive amount is worth at least one step.
        const std::int32_t rounded = clamped > 0 ? std::max(RoundValue(clamped), MIN_SECTOR_AMOUNT) : RoundValue(clamped);
        if (auto* sector = rouletSectorsUIControllers[i].Get()) sector->Setup(rounded);
    }
}

void BonusWheelController::Trigger(const char* name) {
    if (auto* animator = rootAnimator.Get()) animator->SetTrigger(name);
}

void BonusWheelController::OnSpinClick() {
    if (auto* fake = fakePointer.Get()) fake->SetActive(false);
    if (auto* pointer = pointerNode.Get()) pointer->SetActive(true);
    Trigger("ClickSpin");
    if (auto* button = spinWheelButton.Get()) button->SetIsEnabled(false);
    // A routine still held from before is stopped, so two of them cannot turn the wheel together.
    // The flag is set before the start because the routine itself clears it.
    if (spinRoutine) StopCoroutine(spinRoutine);
    spinning = true;
    spinRoutine = StartCoroutine(SpinRoutine());
}

namespace {

// Eases from a to b with no slope at either end: halfway gives the midpoint, while a quarter of
// the way gives only 0.15625 of the difference.
float SmoothStep(float a, float b, float s) { return a + (b - a) * (3 * s * s - 2 * s * s * s); }

// Left squared, since the callers only compare distances and the root would not change their
// order.
float Distance2(engine::Vector3 a, engine::Vector3 b) {
    const engine::Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

}  // namespace

// The three phases run strictly one after another, each starting from the angle the previous one
// left. The winner is then read from where the wheel really stands, not from a result drawn
// beforehand.
engine::Routine BonusWheelController::SpinRoutine() {
    co_await Stretching();
    // Subscribed only after the wind-back, so pegs passing during that phase make no sound.
    if (PointerEvents* events = pointerEvents.Get())
        ticker = events->CollisionEnter.Add([this](engine::GameObject* other) { RoulettePointerCollisionEnter(other); });
    co_await Spin();
    co_await Drag();
    ticker.Reset();
    spinning = false;
    if (RouletSectorUIController* won = GetClosesSector()) {
        // Kept for OnCollectClick, which rebuilds the reward from this field and coins.
        bingoChips = won->BingoChips();
        AddReward(bingoChips);
    }
}

// Turns the wheel with a speed that eases from 0 up to stretchingSpeed. The angle is added here
// and subtracted in Spin, so with positive speeds this is a pull against the spin's direction. A
// duration of 0 skips the phase without waiting a frame.
engine::Routine BonusWheelController::Stretching() {
    engine::GameObject* group = sectorsGroupNode.Get();
    float elapsed = 0;
    while (elapsed < stretchingDuration) {
        const float s = std::clamp(stretchingDuration > 0 ? elapsed / stretchingDuration : 1.0f, 0.0f, 1.0f);
        if (group) group->SetLocalRotationZ(group->localRotationZ() + SmoothStep(0, stretchingSpeed, s) * engine::Time::deltaTime());
        co_await engine::NextFrame{};
        elapsed += engine::Time::deltaTime();
    }
}

engine::Routine BonusWheelController::Spin() {
    engine::GameObject* group = sectorsGroupNode.Get();
    // The random running time varies where full speed ends; Drag measures from that place, so no
    // correction is needed here.
    const float skip = MathUtility::GetRandom(minSkipDuration, maxSkipDuration);
    float elapsed = 0;
    while (elapsed < skip) {
        if (group) group->SetLocalRotationZ(group->localRotationZ() - maxSpeed * engine::Time::deltaTime());
        currentRouletteSpeed = maxSpeed;
        co_await engine::NextFrame{};
        elapsed += engine::Time::deltaTime();
    }
}

// By a closed-form law, so the stop does not depend on the frame rate.
engine::Routine BonusWheelController::Drag() {
    engine::GameObject* group = sectorsGroupNode.Get();
    // Must be computed before the wheel moves again, as it depends on the sectors' present angles.
    // All later frames are placed from this angle and a0.
    const float d = CalculateDragAngle();
    const float a0 = group ? group->localRotationZ() : 0;
    const float v = -maxSpeed;
    // Constant braking from v to rest covers d in 2d / v seconds. With maxSpeed 360 and d = -720,
    // v is -360, total is 4 and acc is 90; after 4 seconds the turn is -1440 + 720 = -720 and the
    // speed -360 + 360 = 0.
    const float total = v != 0 ? 2 * d / v : 0;
    const float acc = total > 0 ? 2 * (d - v * total) / (total * total) : 0;
    float t = 0;
    while (true) {
        if (group) group->SetLocalRotationZ(a0 + v * t + acc * t * t / 2);
        // Tested after the angle is set, so the last placement may fall up to a frame past total.
        // Speed is then almost zero: with acc 90 and a frame of 1/60 second the difference is
        // about 0.0125 degrees.
        if (t > total) break;
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
    }
    // One more frame lets PointerEvents report pegs passed by the final turn before SpinRoutine
    // drops the ticker.
    co_await engine::NextFrame{};
}

// Compares the label positions with the pointer, or with the origin when there is no pointer. On
// equal distances the earlier sector wins, and the result is null only when no sector is set.
RouletSectorUIController* BonusWheelController::GetClosesSector() const {
    RouletSectorUIController* result = nullptr;
    const engine::Vector3 pointer = pointerNode.Get() ? pointerNode->position() : engine::Vector3{};
    float best = 0;
    for (const auto& ref : rouletSectorsUIControllers) {
        RouletSectorUIController* sector = ref.Get();
        if (!sector) continue;
        const float distance = Distance2(pointer, sector->GetLabelPosition());
        if (!result || distance < best) {
            result = sector;
            best = distance;
        }
    }
    return result;
}

RouletSectorUIController* BonusWheelController::GetClosesLeftSector() const {
    RouletSectorUIController* result = nullptr;
    const engine::Vector3 pointer = pointerNode.Get() ? pointerNode->position() : engine::Vector3{};
    float best = 0;
    for (const auto& ref : rouletSectorsUIControllers) {
        RouletSectorUIController* sector = ref.Get();
        // Labels exactly above or below the pointer still count as left; only those with a greater
        // x are passed over.
        if (!sector || sector->GetLabelPosition().x > pointer.x) continue;
        const float distance = Distance2(pointer, sector->GetLabelPosition());
        if (!result || distance < best) {
            result = sector;
            best = distance;
        }
    }
    // With nothing on the left, the first listed sector serves as the reference, and it may itself
    // be null.
    if (!result && !rouletSectorsUIControllers.empty()) result = rouletSectorsUIControllers.front().Get();
    return result;
}

// Returns the turn that leaves the reference sector at a whole number of sector steps from zero,
// so the wheel stops aligned. For an angle of 350, taken as -10, and k = 5, the turn is -5 *
// SECTOR_ANGLE + 10, which brings the sector to -5 * SECTOR_ANGLE.
float BonusWheelController::CalculateDragAngle() const {
    RouletSectorUIController* left = GetClosesLeftSector();
    float angle = left ? left->GetAngle() : 0;
    // Uses the short way round, so a sector just before zero corrects by a few degrees instead of
    // almost a full turn.
    if (angle > 180) angle -= 360;
    const std::int32_t k = MathUtility::GetRandom(minDragSectorsCount, maxDragSectorsCoun);
    return -SECTOR_ANGLE * static_cast<float>(k) - angle;
}

void BonusWheelController::RoulettePointerCollisionEnter(engine::GameObject* other) {
    // Repeated contact with the same peg is silent, as is a speed of 20 or less. The second
    // argument runs from above 0.5 to 1 with the speed: half of maxSpeed gives 0.75.
    if (other != lastPointerCollisionObject.Get() && currentRouletteSpeed > 20 && maxSpeed != 0)
        AudioManager::PlaySound("WheelTicker", currentRouletteSpeed / maxSpeed * 0.5f + 0.5f);
    lastPointerCollisionObject = other;
}

// ----- PointerEvents -----

namespace {

// Maps an angle into the range above -180 up to and including 180: 190 becomes -170, and -180
// becomes 180.
float Wrap180(float degrees) {
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    if (degrees <= -180) degrees += 360;
    return degrees;
}

float Direction(engine::Vector3 from, engine::Vector3 to) {
    return std::atan2(to.y - from.y, to.x - from.x) * 180.0f / 3.14159265358979f;
}

}  // namespace

// Detects contact by angle instead of physics. Each peg's direction from the wheel's centre is
// taken relative to the pointer's, and a change of sign since the previous frame means it passed
// the pointer.
void PointerEvents::LateUpdate() {
    engine::GameObject* centre = wheel.Get();
    if (!centre) return;
    const engine::Vector3 middle = centre->position();
    const float pointer = Direction(middle, gameObject().position());
    // On the first run, or after the number of pegs changes, there are no earlier angles to
    // compare with, so this pass only records them.
    const bool first = angles.size() != pegs.size();
    if (first) angles.assign(pegs.size(), 0);
    passed.clear();
    for (std::size_t i = 0; i < pegs.size(); ++i) {
        engine::GameObject* peg = pegs[i].Get();
        if (!peg) continue;
        const float now = Wrap180(Direction(middle, peg->position()) - pointer);
        const float before = angles[i];
        angles[i] = now;
        if (first) continue;
        // Taking the short way keeps the jump at 180 from looking like a pass: 170 to -175 is a
        // turn of 15 ending at 185, far from zero. From -5 to 3 the turn is 8 and zero is crossed
        // at 5/8 of it. Direction is right only while a peg turns less than half a circle per
        // frame.
        const float turn = Wrap180(now - before);
        const float end = before + turn;
        // Crossing zero on the pointer's side; a peg resting on the pointer touched it already.
        if ((before < 0 && end >= 0) || (before > 0 && end <= 0)) passed.emplace_back(std::abs(before / turn), peg);
    }
    // Several pegs can pass in one frame; sorting by the fraction of the turn reports them in the
    // order they reached the pointer, 0.25 before 0.625. Equal fractions keep the list's order.
    std::stable_sort(passed.begin(), passed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [when, peg] : passed) OnCollisionEnter(peg);
}

void PointerEvents::Reflect(engine::Fields& f) {
    f.Ref("wheel", wheel);
    f.Refs("pegs", pegs);
}

void BonusWheelController::AddReward(std::int32_t bingos) {
    // The rate is chips per coin: 500 chips at a rate of 100 give 5 coins. A rate of 0 or less
    // gives no coins and avoids the division.
    const float rate = dailyPrizeConfig ? dailyPrizeConfig->ChipsToCoinsRate : 0;
    coins = rate > 0 ? MathUtility::RoundToInt(static_cast<float>(bingos) / rate) : 0;
    // The player is credited here, when the wheel stops; the collect click only leads on to the
    // offer and the popup.
    if (Player* p = player.Get()) p->AddBonusWheelReward(coins, bingos);
    RewardItems items;
    items.Coins = coins;
    items.Bingos = bingos;
    if (auto* view = dynamic_cast<RewardView*>(rewardView.Get())) view->Initialize(items);
    else if (auto* other = rewardView.Get()) other->Initialize(RewardUtility::GetReward(bingos, coins), 1);
    Trigger("SectorSelected");
}

void BonusWheelController::OnCollectClick() {
    Trigger("ClickCollect");
    const RewardDictionary reward = RewardUtility::GetReward(bingoChips, coins);
    // A win without chips skips the offer. When the offer location is entered the method stops,
    // and OnOfferFinished completes the visit instead, so the statistic and popup are not handled
    // twice.
    if (bingoChips > 0) {
        if (OffersManager* offers = offersManager.Get())
            if (offers->EnterToOfferLocation(ScenarioLocation::FinishWheelMinigame, &reward)) return;
    }
    UpdateStatistic(0);
    ShowCongratulationAlert(reward);
}

void BonusWheelController::OnOfferFinished(bool wheelLocation, bool successfulResult, const RewardDictionary& offerReward) {
    if (!wheelLocation) return;
    // The visit takes a single answer from the wheel's offer, so listening ends with the first.
    offerFinished.Reset();
    if (!successfulResult) {
        UpdateStatistic(0);
        ShowCongratulationAlert(RewardUtility::GetReward(bingoChips, coins));
        return;
    }
    // The offer credits its own reward; the popup shows the sum.
    UpdateStatistic(1);
    ShowCongratulationAlert(RewardUtility::GetReward(bingoChips + RewardUtility::GetBingoChips(offerReward),
                                                     coins + RewardUtility::GetCoins(offerReward)));
}

void BonusWheelController::UpdateStatistic(float value) {
    Player* p = player.Get();
    if (!p) return;
    // Callers pass 1 after a successful offer and 0 when there was none or it did not succeed. The
    // sample goes straight into the statistic, so the change is announced separately.
    p->Statistic().BonusWheelDoubleRewardRate.Add(value);
    p->Statistic().OnChanged();
}

void BonusWheelController::ShowCongratulationAlert(const RewardDictionary& reward) {
    PopupsManager* popups = PopupsManager::Instance();
    BonusWheelRewardPopupController* popup = popups ? popups->BonusWheelRewardPopup(reward) : nullptr;
    if (!popup) {
        // Without the popup the visit still ends as after it.
        Logger::LogError("FAILURE: the bonus wheel's reward popup could not be shown", "BONUS_WHEEL");
        AfterCongratulation(reward);
        return;
    }
    // The reward is captured by copy because callers may pass a temporary that is gone by the time
    // the popup hides.
    congratulationHidden = popup->Hidden.Add([this, reward](PopupController&, const EventArgs&) {
        congratulationHidden.Reset();
        AfterCongratulation(reward);
    });
}

void BonusWheelController::AfterCongratulation(const RewardDictionary& reward) {
    // Sent before the branches below change freeSpin, so the number describes the spin just
    // finished: 2 for a free spin, otherwise 1.
    Analytic::SendEvent("bonus_wheel", AnalyticParameters{
                                           {"reward", static_cast<std::int64_t>(RewardUtility::GetBingoChips(reward))},
                                           {"reward_coins", static_cast<std::int64_t>(RewardUtility::GetCoins(reward))},
                                           {"number", static_cast<std::int64_t>(freeSpin ? 2 : 1)},
                                       });
    Player* p = player.Get();
    ScenesManager* scenes = ScenesManager::Instance();
    // Remaining spins reload the wheel scene as a free spin. With none left, or no player, the
    // visit ends: the VIP mode is recalculated and pending changes are offered to the backend
    // before the lobby loads. A missing player leads to the ordinary lobby.
    if (!p || p->DailyPrizes().Spins <= 0) {
        freeSpin = false;
        if (VIPManager* vip = VIPManager::Instance()) vip->CalculateMode();
        if (PlayFabManager* backend = PlayFabManager::Instance()) backend->TrySendChanges();
        if (scenes) scenes->LoadLobby(p && p->ExperienceMode == XPMode::VIP ? Scene::LobbyVIP : Scene::Lobby, true);
    } else {
        freeSpin = true;
        if (scenes) scenes->LoadScene(Scene::BonusWheel, true);
    }
}
