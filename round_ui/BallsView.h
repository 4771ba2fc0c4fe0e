#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"
#include "round_ui/IBallsView.h"
#include "ui/Pool.h"

namespace engine {
class Animator;
class Camera;
class Fields;
class UIAtlas;
class UILabel;
class UISprite;
}  // namespace engine

// One called ball: its sprite and its number.
class BingoBall : public PoolableObject {
public:
    engine::Ref<engine::UISprite> ballSprite;
    engine::Ref<engine::UILabel> ballNumber;

    void Initialize(std::shared_ptr<const engine::UIAtlas> atlas, const std::string& spriteName,
                    const std::string& number);
    void Initialize(const std::string& spriteName, const std::string& number);

    void Reflect(engine::Fields& f);
};

// The classic called-ball strip: each call grows a new ball at the spawn spot, which joins the strip a
// quarter of a second later; the strip slides one ball's width per call, and balls that left the
// screen go back to the pool. Calls closer together than the join wait queue up, each joining in turn.
class BallsView : public IBallsView {
public:
    static constexpr int BALLS_POOL_SIZE = 16;
    static constexpr float BALL_FADE_SPEED = 25;
    static constexpr float BALL_MOVE_SPEED = 1000;
    static constexpr float BALL_SPACING = 252;
    static constexpr float WAITING_TIME_BEFORE_LAST_BALL = 0.25f;

    BallsView(engine::GameObject* ballsGroup, engine::UISprite* spawnBackground, engine::TemplatePtr ballPrefab,
              std::shared_ptr<const engine::UIAtlas> atlas, engine::Camera* mainCamera,
              engine::Component* contextBehaviour);

    void UpdateView() override;
    BallData CallNextNumber(std::uint8_t currentNumber) override;
    void Show() override;
    void Hide() override;

    // The balls of the strip, oldest first, and those still waiting to join it.
    const std::vector<engine::Ref<BingoBall>>& Balls() const { return balls; }
    std::size_t PendingCount() const { return pending.size(); }
    float TargetPosition() const { return targetPosition; }
    engine::GameObject* BallsGroup() const { return bingoBallsGroup.Get(); }

private:
    engine::Routine AddLater(int generation);
    void AddNewestBall();
    void RemoveInvisibleBalls();
    bool IsOnScreen(const engine::GameObject& ball) const;
    void FreeAll();

    engine::Ref<engine::GameObject> bingoBallsGroup;
    engine::Ref<engine::UISprite> bgSpawnCalledNumbersUISprite;
    engine::TemplatePtr ballPrefab;
    std::shared_ptr<const engine::UIAtlas> atlas;
    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<engine::Component> contextBehaviour;
    ::Pool<BingoBall> bingoBallsPool{BALLS_POOL_SIZE};
    std::vector<engine::Ref<BingoBall>> balls;
    float targetPosition = 0;
    // Balls called but not in the strip yet, oldest first; the front is the one the next wait adds.
    // Rarely more than one: a vector that keeps its room, where a deque would take a block every few
    // dozen calls.
    std::vector<engine::Ref<BingoBall>> pending;
    // Show and Hide start a new generation; a wait of an older one adds nothing.
    int generation = 0;
    engine::WaitForSeconds waitingTimeBeforeLastBall{WAITING_TIME_BEFORE_LAST_BALL};
};

// The second skin's strip: fixed views filled with the newest ball and the ones before it, and a
// "Show" animation per call.
class AnimatedBallsView : public engine::Component, public IBallsView {
public:
    engine::Ref<engine::Animator> animator;
    std::vector<engine::Ref<BingoBall>> firstBallViews;
    std::vector<engine::Ref<BingoBall>> ballViews;

    static int ShowTrigger();

    void UpdateView() override {}
    BallData CallNextNumber(std::uint8_t currentNumber) override;
    void Show() override;
    void Hide() override;
    // Newest first.
    const std::vector<BallData>& BallsData() const { return balls; }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    void Refresh();
    std::vector<BallData> balls;
};
