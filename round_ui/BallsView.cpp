/*
 * Shows the called numbers in two ways behind one interface. In the classic strip a call moves the
 * target position, takes a ball from the pool and queues it in pending; a coroutine later moves it
 * to balls, and UpdateView grows it and hands it to the sliding group. The animated view instead
 * keeps the data of the calls, newest first, and refills a fixed set of views from it. Hiding
 * either one forgets its calls.
 */
#include "round_ui/BallsView.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/Logger.h"
#include "engine/Time.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/ui/Camera.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"

// ----- BingoBall -----

void BingoBall::Initialize(std::shared_ptr<const engine::UIAtlas> atlas, const std::string& spriteName,
                           const std::string& number) {
    if (engine::UISprite* sprite = ballSprite.Get()) sprite->SetAtlas(std::move(atlas));
    Initialize(spriteName, number);
}

// AnimatedBallsView calls this overload directly, so its views keep the atlas they already have. A
// missing sprite or label is skipped.
void BingoBall::Initialize(const std::string& spriteName, const std::string& number) {
    if (engine::UISprite* sprite = ballSprite.Get()) sprite->SetSpriteName(spriteName);
    if (engine::UILabel* label = ballNumber.Get()) label->SetText(number);
}

void BingoBall::Reflect(engine::Fields& f) {
    f.Ref("ballSprite", ballSprite);
    f.Ref("ballNumber", ballNumber);
}

// ----- BallsView -----

BallsView::BallsView(engine::GameObject* ballsGroup, engine::UISprite* spawnBackground, engine::TemplatePtr prefab,
                     std::shared_ptr<const engine::UIAtlas> ballsAtlas, engine::Camera* camera,
                     engine::Component* owner)
    : bingoBallsGroup(ballsGroup),
      bgSpawnCalledNumbersUISprite(spawnBackground),
      ballPrefab(std::move(prefab)),
      atlas(std::move(ballsAtlas)),
      mainCamera(camera),
      contextBehaviour(owner) {
    balls.reserve(BALLS_POOL_SIZE);
    pending.reserve(8);
}

void BallsView::FreeAll() {
    for (auto& ref : balls)
        if (BingoBall* ball = ref.Get()) ball->Free();
    balls.clear();
    for (auto& ref : pending)
        if (BingoBall* ball = ref.Get()) ball->Free();
    pending.clear();
    // Coroutines already waiting still carry the old number. One started in generation 3 finds 4
    // after Hide and stops; otherwise it could pull a ball of the next round out of pending too
    // early.
    ++generation;
}

void BallsView::Show() {
    FreeAll();
    if (engine::GameObject* group = bingoBallsGroup.Get()) {
        engine::Vector3 p = group->localPosition();
        // Only x belongs to the slide; y and z keep the values the scene gave them.
        p.x = 0;
        group->SetLocalPosition(p);
    }
    targetPosition = 0;
    if (engine::UISprite* spawn = bgSpawnCalledNumbersUISprite.Get()) spawn->gameObject().SetActive(true);
}

void BallsView::Hide() {
    FreeAll();
    if (engine::UISprite* spawn = bgSpawnCalledNumbersUISprite.Get()) spawn->gameObject().SetActive(false);
}

BallData BallsView::CallNextNumber(std::uint8_t currentNumber) {
    // The strip moves on even if no ball can be made below. Three calls after Show put the target
    // at 756.
    targetPosition += BALL_SPACING;
    BallData data = BallData::GetBallData(currentNumber);
    engine::GameObject* group = bingoBallsGroup.Get();
    // The ball starts beside the group, not inside it, so it stays at the spawn spot while the
    // strip slides. UpdateView moves it in once it is full size.
    engine::GameObject* parent = group ? group->parent() : nullptr;
    if (!ballPrefab || !group) return data;
    BingoBall* ball = bingoBallsPool.GetObject(ballPrefab, parent);
    if (!ball) return data;
    engine::GameObject& node = ball->gameObject();
    if (engine::UISprite* spawn = bgSpawnCalledNumbersUISprite.Get()) node.SetPosition(spawn->gameObject().position());
    // UpdateView grows the ball from this zero. A ball that began at full size would skip the
    // growing and join the group at once.
    node.SetLocalScale({0, 0, 0});
    ball->Initialize(atlas, data.ImageName, data.Number);
    pending.emplace_back(ball);
    // An inactive owner cannot run the wait, so the strip takes a ball immediately.
    if (engine::Component* owner = contextBehaviour.Get(); owner && owner->gameObject().activeInHierarchy())
        owner->StartCoroutine(AddLater(generation));
    else
        AddNewestBall();
    return data;
}

engine::Routine BallsView::AddLater(int callGeneration) {
    // The waits are equally long and each adds the front of pending, so balls join in the order
    // they were called.
    co_await waitingTimeBeforeLastBall;
    if (callGeneration != generation) co_return;
    AddNewestBall();
}

bool BallsView::IsOnScreen(const engine::GameObject& ball) const {
    float x = 0;
    // Both branches give x as a share of the screen width, 0 at the left edge and 1 at the right.
    // Without a camera, pixel 640 on a screen 1280 wide gives 0.5.
    if (engine::Camera* camera = mainCamera.Get()) {
        x = camera->WorldToViewportPoint(ball.position()).x;
    } else {
        engine::UISystem& system = engine::UISystem::Get();
        const float width = system.ScreenSize().x;
        // With no known width there is nothing to divide by; counting the ball as visible keeps it
        // out of the pool.
        if (width <= 0) return true;
        x = system.WorldToScreen(ball.position()).x / width;
    }
    return x >= 0 && x <= 1;
}

void BallsView::RemoveInvisibleBalls() {
    // An exception is logged and goes no further, so AddNewestBall can still add its ball.
    try {
        // Survivors are packed to the front in the same vector, in their old order; kept never
        // passes i. If the first of four balls has left the screen, the others move to 0, 1 and 2
        // and the resize cuts the list to three.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < balls.size(); ++i) {
            BingoBall* ball = balls[i].Get();
            if (!ball || ball->IsDestroyed()) continue;
            if (!IsOnScreen(ball->gameObject())) {
                ball->Free();
                continue;
            }
            balls[kept++] = balls[i];
        }
        balls.resize(kept);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to Remove invisible Balls ") + e.what(), LoggerGroups::UNGROUPED);
    }
}

void BallsView::AddNewestBall() {
    if (pending.empty()) return;
    engine::Ref<BingoBall> newest = pending.front();
    pending.erase(pending.begin());
    // The clean-up comes before the new ball is added, so that ball is not tested against the
    // screen edges on this pass.
    RemoveInvisibleBalls();
    if (newest.Get()) balls.push_back(newest);
}

void BallsView::UpdateView() {
    engine::GameObject* group = bingoBallsGroup.Get();
    if (!group) return;
    const float dt = engine::Time::deltaTime();
    engine::Vector3 p = group->localPosition();
    if (p.x != targetPosition) {
        const float step = BALL_MOVE_SPEED * dt;
        const float d = targetPosition - p.x;
        // The last step lands exactly on the target, which the comparison above needs to stop the
        // motion. At 0.02 seconds a frame the step is 20, so 252 takes twelve full steps and a
        // last one of 12.
        p.x = std::abs(d) <= step ? targetPosition : p.x + (d > 0 ? step : -step);
        group->SetLocalPosition(p);
    }
    // Every ball still growing (a fast call can leave more than the newest one) grows to full size and
    // then slides with the strip.
    for (auto it = balls.rbegin(); it != balls.rend(); ++it) {
        BingoBall* ball = it->Get();
        if (!ball) continue;
        engine::GameObject& node = ball->gameObject();
        // The walk runs from newest to oldest. Balls before this one started growing no later, so
        // they have joined the group too and the rest can be skipped.
        if (node.parent() == group) break;
        engine::Vector3 s = node.localScale();
        const engine::Vector3 one = engine::Vector3::One();
        if (!(s == one)) {
            // The step is measured along the diagonal from the current scale to one, about 1.73
            // long from zero. At 0.02 seconds a frame the step is 0.5, so the ball is full size on
            // the fourth.
            const float step = BALL_FADE_SPEED * dt;
            const engine::Vector3 d = one - s;
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            node.SetLocalScale(length <= step || length == 0 ? one : s + d * (step / length));
        } else {
            // Reached on the update after the one that completed the scale, so a ball never joins
            // the group while still growing.
            node.SetParent(group, true);
        }
    }
}

// ----- AnimatedBallsView -----

int AnimatedBallsView::ShowTrigger() {
    static const int hash = engine::Animator::StringToHash("Show");
    return hash;
}

void AnimatedBallsView::Awake() {
    // A round calls at most 75 balls, so the list never grows during play.
    balls.reserve(75);
    if (!animator) animator = GetComponent<engine::Animator>();
}

BallData AnimatedBallsView::CallNextNumber(std::uint8_t currentNumber) {
    BallData data = BallData::GetBallData(currentNumber);
    // Refresh relies on this order: index 0 is the newest ball and higher indexes are older.
    balls.insert(balls.begin(), data);
    Refresh();
    if (engine::Animator* a = animator.Get()) a->SetTrigger(ShowTrigger());
    return data;
}

void AnimatedBallsView::Refresh() {
    if (balls.empty()) return;
    for (auto& ref : firstBallViews)
        if (BingoBall* view = ref.Get()) {
            view->Initialize(balls.front().ImageName, balls.front().Number);
            view->gameObject().SetActive(true);
        }
    // View i shows ball i + 1, because ball 0 belongs to the first views. After calls 5, 12 and 40
    // the first views show 40, view 0 shows 12 and view 1 shows 5; further views are left as they
    // are.
    for (std::size_t i = 0; i < ballViews.size() && i + 1 < balls.size(); ++i)
        if (BingoBall* view = ballViews[i].Get()) {
            view->Initialize(balls[i + 1].ImageName, balls[i + 1].Number);
            view->gameObject().SetActive(true);
        }
}

void AnimatedBallsView::Show() {
    gameObject().SetActive(true);
}

void AnimatedBallsView::Hide() {
    gameObject().SetActive(false);
    // Refresh only switches views on, so they are switched off here; otherwise the next round
    // would open with old numbers.
    for (auto* list : {&firstBallViews, &ballViews})
        for (auto& ref : *list)
            if (BingoBall* view = ref.Get()) view->gameObject().SetActive(false);
    balls.clear();
}

void AnimatedBallsView::Reflect(engine::Fields& f) {
    f.Ref("animator", animator);
    f.Refs("firstBallViews", firstBallViews);
    f.Refs("ballViews", ballViews);
}
