/*
 * Runs the round's power-up button as a state machine stepped by Update, along with the label for
 * a cell's winnings and a component that places templates. Initialize has to come first, since
 * Update does nothing until the stock is set. Daubs lower the steps left, the drawn progress
 * catches up, and SelectPowerUp then offers a random kind. ActivatePowerUp takes it from the stock
 * and starts the cool-down, which leads back to charging or, with no stock left, to a wait for
 * ProcessBuyingPowerups.
 */
#include "game/PowerUpUIController.h"

#include <algorithm>
#include <cmath>

#include "core/Logger.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/PowerupsConfig.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UISprite.h"
#include "engine/runtime/Format.h"

// ----- PowerUpUIControllerBase -----

int PowerUpUIControllerBase::Unfreeze() {
    // The hash is worked out on the first call and kept for the later ones.
    static const int hash = engine::Animator::StringToHash("Unfreeze");
    return hash;
}
int PowerUpUIControllerBase::NoBoosters() {
    static const int hash = engine::Animator::StringToHash("NoBoosters");
    return hash;
}
int PowerUpUIControllerBase::FullyChargedCyclic() {
    static const int hash = engine::Animator::StringToHash("FullyChargedCyclic");
    return hash;
}
int PowerUpUIControllerBase::ActivatePowerup() {
    static const int hash = engine::Animator::StringToHash("ActivatePowerup");
    return hash;
}

void PowerUpUIControllerBase::Awake() {
    if (auto* b = button.Get()) engine::EventDelegate::Add(b->onClick, [this] { OnButtonClicked(); }, false, this);
    if (auto* b = buyButton.Get())
        engine::EventDelegate::Add(b->onClick, [this] { OnBuyButtonClicked(); }, false, this);
}

void PowerUpUIControllerBase::Initialize(std::shared_ptr<PowerupsGameCollection> powerupsCollection,
                                         const PowerupsConfig& powerupsConfig) {
    countSteps = powerupsConfig.CountSteps;
    // Update divides by both countSteps and cooldown, so neither may be zero. With countSteps at 1
    // a single daub fills the charge.
    if (countSteps < 1) {
        Logger::LogError("Power-up CountSteps " + std::to_string(countSteps) + " is below 1; 1 is used",
                         LoggerGroups::UNGROUPED);
        countSteps = 1;
    }
    cooldown = powerupsConfig.Cooldown;
    if (cooldown < 1) {
        Logger::LogError("Power-up Cooldown " + std::to_string(cooldown) + " is below 1; 1 is used",
                         LoggerGroups::UNGROUPED);
        cooldown = 1;
    }
    // A null collection becomes a default one, so Update can run its states instead of returning
    // at once.
    powerups = powerupsCollection ? std::move(powerupsCollection) : std::make_shared<PowerupsGameCollection>();
    animator = gameObject().GetComponentInChildren<engine::Animator>(true);
    UpdateCount();
    currentState = State::Initialisation;
    // Below zero means that no cool-down is running.
    currentCoolDown = -1;
    SetupPowerUp();
}

engine::GameObject* PowerUpUIControllerBase::Button() const {
    if (auto* b = button.Get()) return &b->gameObject();
    return nullptr;
}

void PowerUpUIControllerBase::Fire(int trigger) {
    if (auto* a = animator.Get()) a->SetTrigger(trigger);
}

void PowerUpUIControllerBase::UpdateCount() {
    countText = std::to_string(powerups ? powerups->Count : 0);
    if (auto* label = countLabel.Get()) label->SetText(countText);
}

void PowerUpUIControllerBase::SetupPowerUp() {
    // An empty stock shows a full cool-down and leaves the steps alone; ProcessBuyingPowerups sets
    // them once there is something to charge for.
    if (!powerups || powerups->Count <= 0) {
        SetProgress(MAX_FILL_AMOUNT, ProgressState::Cooldown);
        return;
    }
    currentCoolDown = -1;
    SetProgress(0, ProgressState::Active);
    leftStepsForActivatePowerUp = countSteps;
}

void PowerUpUIControllerBase::DecrementStepForActivatePowerUp() {
    // SetLeftStepsForActivatePowerUp may have stored more than the configured count, and the first
    // daub then brings it back in range: with countSteps 5, 9 left becomes 5, while 3 left becomes
    // 2. Zero stays zero.
    if (leftStepsForActivatePowerUp > 0)
        leftStepsForActivatePowerUp = std::min(leftStepsForActivatePowerUp - 1, countSteps);
}

void PowerUpUIControllerBase::Update() {
    if (!powerups) return;
    switch (currentState) {
        case State::Initialisation:
            // The choice waits for the first Update after Initialize. Power-ups added to the stock
            // before then still lead to charging.
            if (powerups->Count <= 0) {
                Fire(NoBoosters());
                currentState = State::NoPowerUps;
                SetupPowerUp();
            } else {
                currentState = State::Accumulation;
            }
            break;
        case State::Accumulation: {
            // The share of steps already made: with countSteps 5 and 2 left, the target is 3 / 5 =
            // 0.6.
            const float target =
                static_cast<float>(countSteps - leftStepsForActivatePowerUp) / static_cast<float>(countSteps);
            const float shown = GetProgress();
            if (shown < target - FILL_ERROR) {
                // The fill moves at FEEL_SPEED per second, so going from 0 to 0.6 takes about 0.6
                // seconds. The clamp stops a long frame from passing the target.
                SetProgress(std::clamp(shown + engine::Time::deltaTime() * FEEL_SPEED, 0.0f, target),
                            ProgressState::Active);
            } else {
                SetProgress(target, ProgressState::Active);
                // The offer waits until the drawn fill has caught up, not just the step count.
                // SelectPowerUp leaves this state, so one charge gives one offer.
                if (leftStepsForActivatePowerUp <= 0 && powerups->Count > 0 && currentCoolDown <= 0) SelectPowerUp();
            }
            break;
        }
        case State::FreezeCoolDown:
            // The stock is checked before the timer, so using the last power-up goes straight to
            // NoPowerUps without counting down.
            if (powerups->Count <= 0) {
                Fire(NoBoosters());
                currentState = State::NoPowerUps;
                SetupPowerUp();
            } else if (currentCoolDown > 0) {
                // The value is drawn before time is taken off, so the first frame shows a full
                // bar. With a cooldown of 20 and 5 seconds left it shows 0.25.
                SetProgress(currentCoolDown / static_cast<float>(cooldown), ProgressState::Cooldown);
                currentCoolDown -= engine::Time::deltaTime();
            } else {
                currentCoolDown = -1;
                currentState = State::Accumulation;
                Fire(Unfreeze());
                // Resets the steps to countSteps and the fill to 0, so charging starts over.
                SetupPowerUp();
            }
            break;
        // Nothing moves by itself here: FullyCharged ends with ActivatePowerUp, NoPowerUps with
        // ProcessBuyingPowerups.
        case State::FullyCharged:
        case State::NoPowerUps:
            break;
    }
}

engine::TemplatePtr PowerUpUIControllerBase::IconOf(PowerUpType type) const {
    switch (type) {
        case PowerUpType::InstantBingo:
            return instantBingoIcon;
        case PowerUpType::DoubleWildCell:
            return doubleWildIcon;
        case PowerUpType::WildCell:
            return wildIcon;
        case PowerUpType::DoubleXp:
            return doubleXPIcon;
        case PowerUpType::DoubleMoney:
            return doublePayoutIcon;
        case PowerUpType::ChestCell:
            return chestIcon;
        case PowerUpType::MoneyCell:
            return coinCellIcon;
        // A kind without an icon is still offered; SelectPowerUp then leaves the anchor empty.
        default:
            return nullptr;
    }
}

void PowerUpUIControllerBase::SelectPowerUp() {
    currentState = State::FullyCharged;
    Fire(FullyChargedCyclic());
    // Update calls this only with a Count above zero, and the result is dereferenced below for its
    // icon.
    CurrentPowerUp = powerups->GetRandomPowerUp();
    if (auto* icon = lastIcon.Get()) engine::Destroy(icon);
    lastIcon = {};
    if (engine::TemplatePtr icon = IconOf(*CurrentPowerUp); icon && iconAnchor)
        lastIcon = engine::Instantiate(icon, iconAnchor.Get());
    // Raised last, so listeners find the state, CurrentPowerUp and the icon already in place.
    PowerUpIsReady.Invoke();
}

void PowerUpUIControllerBase::ActivatePowerUp() {
    Fire(ActivatePowerup());
    currentState = State::FreezeCoolDown;
    currentCoolDown = static_cast<float>(cooldown);
    // The kind has to leave the stock before CurrentPowerUp is cleared, and the label is refreshed
    // after both. The next Update sees the lowered count and decides between cool-down and
    // NoPowerUps.
    if (CurrentPowerUp && powerups) powerups->Remove(*CurrentPowerUp);
    CurrentPowerUp.reset();
    UpdateCount();
}

void PowerUpUIControllerBase::ProcessBuyingPowerups() {
    UpdateCount();
    // In the other states a purchase changes only the count shown; a charge or cool-down under way
    // goes on undisturbed.
    if (currentState == State::NoPowerUps && powerups && powerups->Count > 0) {
        // Using the last power-up leaves the full cool-down time in this field. Without the reset,
        // Accumulation would fill up but never offer anything, as it asks for a value of zero or
        // less.
        currentCoolDown = -1;
        currentState = State::Accumulation;
        Fire(Unfreeze());
        SetProgress(0, ProgressState::Active);
        leftStepsForActivatePowerUp = countSteps;
    }
}

void PowerUpUIControllerBase::Reflect(engine::Fields& f) {
    f.Ref("countLabel", countLabel);
    f.Ref("button", button);
    f.Ref("buyButton", buyButton);
    f.Ref("flyObjectParent", flyObjectParent);
    f.Ref("iconAnchor", iconAnchor);
    f.Asset("instantBingoIcon", instantBingoIcon);
    f.Asset("doubleWildIcon", doubleWildIcon);
    f.Asset("wildIcon", wildIcon);
    f.Asset("doubleXPIcon", doubleXPIcon);
    f.Asset("doublePayoutIcon", doublePayoutIcon);
    f.Asset("chestIcon", chestIcon);
    f.Asset("coinCellIcon", coinCellIcon);
}

// ----- PowerUpUIController -----

const engine::Color PowerUpUIController::activeColor{254 / 255.0f, 90 / 255.0f, 0, 1};
const engine::Color PowerUpUIController::cooldownColor{192 / 255.0f, 1, 253 / 255.0f, 1};

void PowerUpUIController::SetProgress(float value, ProgressState progressState) {
    engine::UISprite* sprite = progressAnimatedFillSprite.Get();
    // The flag lets the first call set the colour even when its state equals the field's default,
    // Active.
    if (!wasProgressSet || progressState != lastProgressState) {
        wasProgressSet = true;
        lastProgressState = progressState;
        if (sprite) sprite->SetColor(progressState == ProgressState::Cooldown ? cooldownColor : activeColor);
    }
    // Compared with the value last drawn, not last asked for, so steps too small to draw add up
    // until they pass FILL_ERROR. Going from a full charge to a full cool-down changes only the
    // colour.
    if (std::fabs(value - progress) > FILL_ERROR) {
        progress = value;
        if (sprite) sprite->SetFillAmount(value);
    }
}

void PowerUpUIController::Reflect(engine::Fields& f) {
    PowerUpUIControllerBase::Reflect(f);
    f.Ref("progressAnimatedFillSprite", progressAnimatedFillSprite);
}

// ----- PowerUpUIControllerVerdane -----

void PowerUpUIControllerVerdane::SetProgress(float value, ProgressState progressState) {
    // The first call always comes through here, as no bar is current until one has been chosen.
    if (!wasProgressSet || progressState != lastProgressState) {
        wasProgressSet = true;
        lastProgressState = progressState;
        // The two bars share one place: the bar left goes empty, and the bar taken shows the value at
        // once even when it equals the one shown last (a charged button whose last power-up is used
        // goes from a full charge to a full cool-down).
        engine::Ref<engine::UIProgressBar> next =
            progressState == ProgressState::Cooldown ? cooldownProgressBar : activeProgressBar;
        if (auto* left = currentProgressBar.Get(); left && left != next.Get()) left->SetValue(0);
        currentProgressBar = next;
        progress = value;
        if (auto* bar = currentProgressBar.Get()) bar->SetValue(value);
        return;
    }
    // Within one state the same bar stays current, and changes no larger than FILL_ERROR are
    // skipped.
    if (std::fabs(value - progress) > FILL_ERROR) {
        progress = value;
        if (auto* bar = currentProgressBar.Get()) bar->SetValue(value);
    }
}

void PowerUpUIControllerVerdane::Reflect(engine::Fields& f) {
    PowerUpUIControllerBase::Reflect(f);
    f.Ref("activeProgressBar", activeProgressBar);
    f.Ref("cooldownProgressBar", cooldownProgressBar);
}

// ----- ProfitCellUIController -----

void ProfitCellUIController::Awake() {
    animator = gameObject().GetComponentInChildren<engine::Animator>(true);
    RegisterMessage("OnAnimationFinish", [this](const std::optional<std::string>&) { OnAnimationFinish(); });
}

void ProfitCellUIController::SetXp(int xp) {
    // An xp of 5 gives "+5xp". Zero or less empties the stored text but leaves the label's own
    // text as it was.
    xpText = xp > 0 ? engine::Format("+{0}xp", xp) : std::string();
    if (auto* label = xpLabel.Get(); label && xp > 0) label->SetText(xpText);
}

void ProfitCellUIController::Play(const char* trigger) {
    lastTrigger = trigger;
    // With an animator the end is announced by the animation's message; the timer below is only
    // for labels without one, so AnimationFinished is not raised by both.
    if (auto* a = animator.Get()) {
        a->SetTrigger(trigger);
        return;
    }
    // The label may be destroyed during the wait, so the coroutine holds a reference and looks it
    // up again afterwards. Both values go in as parameters because a lambda's captures would not
    // outlive the temporary lambda once the coroutine is suspended.
    engine::Ref<ProfitCellUIController> self(this);
    StartCoroutine([](engine::Ref<ProfitCellUIController> label, float wait) -> engine::Routine {
        co_await engine::WaitForSeconds{wait};
        if (auto* l = label.Get()) l->OnAnimationFinish();
    }(self, duration));
}

void ProfitCellUIController::ShowXpAnimation(int xp) {
    SetXp(xp);
    Play(Xp);
}

void ProfitCellUIController::ShowCoinsAnimation(int xp, int coins) {
    SetXp(xp);
    coinsText = coins > 0 ? engine::Format("+{0}", coins) : std::string();
    if (auto* label = coinsLabel.Get(); label && coins > 0) label->SetText(coinsText);
    // With xp 0 and 50 coins the label reads "+50" and Money fires; with xp 3 it also reads "+3xp"
    // and MoneyAndXp fires.
    Play(xp < 1 ? Money : MoneyAndXp);
}

void ProfitCellUIController::ShowChestAnimation(int xp) {
    SetXp(xp);
    Play(xp < 1 ? Chest : ChestAndXp);
}

void ProfitCellUIController::Reflect(engine::Fields& f) {
    f.Ref("coinsLabel", coinsLabel);
    f.Ref("xpLabel", xpLabel);
    f.Value("duration", duration);
}

// ----- ObjectCreator -----

void ObjectCreator::Awake() {
    if (generateOnAwake) Generate();
}

engine::GameObject* ObjectCreator::Generate() {
    // Cleared first, so a failed load does not leave Object pointing at an earlier instance.
    Object = {};
    engine::TemplatePtr source;
    // When the resources manager exists it is the only source: a path it cannot load gives null,
    // with no second try through Template::Load.
    if (BingoResourcesManager* resources = BingoResourcesManager::Instance()) {
        if (auto text = resources->Load(path)) source = engine::Template::Parse(*text, path);
    } else {
        source = engine::Template::Load(path);
    }
    if (!source) return nullptr;
    engine::GameObject* made = engine::Instantiate(source, &gameObject());
    Object = made;
    return made;
}

void ObjectCreator::Reflect(engine::Fields& f) {
    f.Value("generateOnAwake", generateOnAwake);
    f.Value("path", path);
}
