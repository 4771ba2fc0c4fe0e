#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/config/PowerUpType.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/template/Template.h"
#include "game/PowerupsGameCollection.h"

namespace engine {
class Animator;
class Fields;
class UIButton;
class UILabel;
class UIProgressBar;
class UISprite;
}  // namespace engine
class PowerupsConfig;

// The round's power-up button: it charges with the player's good daubs, offers one random power-up
// of the round's stock once charged, and freezes for a cool-down after a use; with the stock empty it
// shows that no boosters are left. The two skins draw the charge.
class PowerUpUIControllerBase : public engine::Component {
public:
    enum class State : std::int32_t {
        Initialisation = 0,
        Accumulation = 1,
        FullyCharged = 2,
        FreezeCoolDown = 3,
        NoPowerUps = 4,
    };
    enum class ProgressState : std::int32_t { Active = 0, Cooldown = 1 };

    static constexpr float FEEL_SPEED = 1.0f;
    static constexpr float FILL_ERROR = 0.0001f;
    static constexpr float MAX_FILL_AMOUNT = 1.0f;

    static int Unfreeze();
    static int NoBoosters();
    static int FullyChargedCyclic();
    static int ActivatePowerup();

    // Pressed (in every state; the controller acts only while a power-up is offered), the buy button
    // pressed, and fully charged with a power-up offered.
    engine::Event<> ButtonClicked;
    engine::Event<> BuyButtonClicked;
    engine::Event<> PowerUpIsReady;

    engine::Ref<engine::UILabel> countLabel;
    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::UIButton> buyButton;
    engine::Ref<engine::GameObject> flyObjectParent;
    engine::Ref<engine::GameObject> iconAnchor;
    engine::TemplatePtr instantBingoIcon, doubleWildIcon, wildIcon, doubleXPIcon, doublePayoutIcon, chestIcon,
        coinCellIcon;

    std::optional<PowerUpType> CurrentPowerUp;

    // countSteps and cooldown come from the configuration; values below 1 are logged and read as 1.
    void Initialize(std::shared_ptr<PowerupsGameCollection> powerupsCollection, const PowerupsConfig& powerupsConfig);
    // One good daub: the steps left become the smaller of themselves - 1 and the configured count.
    void DecrementStepForActivatePowerUp();
    // The offered power-up was applied: the cool-down starts and the kind leaves the stock.
    void ActivatePowerUp();
    // Power-ups were bought during the round.
    void ProcessBuyingPowerups();

    engine::GameObject* Button() const;
    engine::GameObject* FlyObjectParent() const { return flyObjectParent.Get(); }
    State CurrentState() const { return currentState; }
    int LeftStepsForActivatePowerUp() const { return leftStepsForActivatePowerUp; }
    void SetLeftStepsForActivatePowerUp(int value) { leftStepsForActivatePowerUp = value; }
    int CountSteps() const { return countSteps; }
    float CurrentCoolDown() const { return currentCoolDown; }
    const std::string& CountText() const { return countText; }
    const std::shared_ptr<PowerupsGameCollection>& Powerups() const { return powerups; }

    // The taps of the two buttons.
    void OnButtonClicked() { ButtonClicked.Invoke(); }
    void OnBuyButtonClicked() { BuyButtonClicked.Invoke(); }

    // The skin's display of a value 0..1.
    virtual void SetProgress(float value, ProgressState progressState) = 0;
    virtual float GetProgress() const = 0;

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Update() override;

private:
    void SetupPowerUp();
    void SelectPowerUp();
    void UpdateCount();
    void Fire(int trigger);
    engine::TemplatePtr IconOf(PowerUpType type) const;

    engine::Ref<engine::GameObject> lastIcon;
    std::shared_ptr<PowerupsGameCollection> powerups;
    engine::Ref<engine::Animator> animator;
    float currentCoolDown = -1;
    int leftStepsForActivatePowerUp = 0;
    int countSteps = 1;
    int cooldown = 1;
    State currentState = State::Initialisation;
    std::string countText;
};

// The first skin: a filled sprite.
class PowerUpUIController : public PowerUpUIControllerBase {
public:
    static const engine::Color activeColor;
    static const engine::Color cooldownColor;

    engine::Ref<engine::UISprite> progressAnimatedFillSprite;

    void SetProgress(float value, ProgressState progressState) override;
    float GetProgress() const override { return progress; }
    ProgressState LastProgressState() const { return lastProgressState; }

    void Reflect(engine::Fields& f);

private:
    float progress = 0;
    bool wasProgressSet = false;
    ProgressState lastProgressState = ProgressState::Active;
};

// The second skin: one progress bar for the charge, another for the cool-down.
class PowerUpUIControllerVerdane : public PowerUpUIControllerBase {
public:
    engine::Ref<engine::UIProgressBar> activeProgressBar;
    engine::Ref<engine::UIProgressBar> cooldownProgressBar;

    void SetProgress(float value, ProgressState progressState) override;
    float GetProgress() const override { return progress; }

    void Reflect(engine::Fields& f);

private:
    float progress = 0;
    bool wasProgressSet = false;
    ProgressState lastProgressState = ProgressState::Active;
    engine::Ref<engine::UIProgressBar> currentProgressBar;
};

// The small label that pops up on a daubed cell with the experience, coins or chest it won. Its
// animation calls OnAnimationFinish at its end; a label without an animation finishes by itself
// after duration seconds.
class ProfitCellUIController : public engine::Component {
public:
    static constexpr const char* Xp = "Xp";
    static constexpr const char* Money = "Money";
    static constexpr const char* MoneyAndXp = "MoneyAndXp";
    static constexpr const char* Chest = "Chest";
    static constexpr const char* ChestAndXp = "ChestAndXp";

    engine::Event<> AnimationFinished;
    engine::Ref<engine::UILabel> coinsLabel;
    engine::Ref<engine::UILabel> xpLabel;
    float duration = 1.0f;

    void ShowXpAnimation(int xp);
    void ShowCoinsAnimation(int xp, int coins);
    void ShowChestAnimation(int xp);
    void OnAnimationFinish() { AnimationFinished.Invoke(); }
    // The trigger last fired, and the two texts.
    const std::string& LastTrigger() const { return lastTrigger; }
    const std::string& XpText() const { return xpText; }
    const std::string& CoinsText() const { return coinsText; }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    void SetXp(int xp);
    void Play(const char* trigger);

    engine::Ref<engine::Animator> animator;
    std::string lastTrigger;
    std::string xpText;
    std::string coinsText;
};

// Places an object template from the resources under its own object when created.
class ObjectCreator : public engine::Component {
public:
    bool generateOnAwake = true;
    std::string path;
    engine::Ref<engine::GameObject> Object;

    // The new instance, or null when the template is missing.
    engine::GameObject* Generate();

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};
