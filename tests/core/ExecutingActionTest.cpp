/*
 * Exercises steps that do their work and then hand on to their successors, alone and in linear or
 * parallel groups. Call builds a step that records its name at once, while Frames gives a
 * coroutine that records its name after some frames, so the calls list shows both order and
 * timing. Steps that need no waiting run inside Execute itself; waits and routines are given an
 * owner component and go on only as the world is stepped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ExecutingAction.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {
class Owner : public Component {};

class ExecutingActionTest : public WorldTest {
protected:
    Owner* owner = GameObject::Create("Owner")->AddComponent<Owner>();
    std::vector<std::string> calls;

    // The name is captured by value because the step can run long after the argument is gone.
    ExecutingActionPtr Call(std::string name) {
        return std::make_shared<FunctionalityAction>([this, name] { calls.push_back(name); });
    }
    // The name is taken by value so that the coroutine keeps its own copy across frames. Inside
    // these tests this member hides the Frames helper that the dispatcher tests use, so the world
    // is stepped with world.StepFrames.
    Routine Frames(int n, std::string name) {
        for (int i = 0; i < n; ++i) co_await NextFrame{};
        calls.push_back(name);
    }
};
}  // namespace

TEST_F(ExecutingActionTest, LinearChainWaitsInScaledTime) {
    auto chain = std::make_shared<LinearMultyAction>(
        std::vector<ExecutingActionPtr>{Call("A"), std::make_shared<WaitAction>(owner, 1.0f), Call("B")});
    chain->SetNextAction(Call("C"));
    chain->Execute();
    EXPECT_EQ(calls, (std::vector<std::string>{"A"}));
    world.SetTimeScale(0);
    // 120 frames would be two seconds, but at time scale 0 they add nothing to the wait.
    world.StepFrames(120, 1.0 / 60);
    EXPECT_EQ(calls.size(), 1u);
    world.SetTimeScale(1);
    // 59 frames make about 0.983 s, just short of the wait; two more bring it to about 1.017 s,
    // clear of rounding at the boundary.
    world.StepFrames(59, 1.0 / 60);
    EXPECT_EQ(calls.size(), 1u);
    world.StepFrames(2, 1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ExecutingActionTest, ParallelGroupJoinsAfterTheLongestBranch) {
    auto group = std::make_shared<ParallelMultyAction>(
        std::vector<ExecutingActionPtr>{std::make_shared<RoutineAction>(owner, Frames(2, "short")),
                                        std::make_shared<RoutineAction>(owner, Frames(5, "long"))});
    group->SetNextAction(Call("C"));
    group->Execute();
    world.StepFrames(10);
    // The branches end after 2 and 5 frames, and C appears once, after both.
    EXPECT_EQ(calls, (std::vector<std::string>{"short", "long", "C"}));
}

TEST_F(ExecutingActionTest, GroupsNestAndSuccessorsLandOnTheInnerLastStep) {
    auto inner = std::make_shared<LinearMultyAction>(std::vector<ExecutingActionPtr>{Call("i1"), Call("i2")});
    auto outer =
        std::make_shared<LinearMultyAction>(std::vector<ExecutingActionPtr>{Call("o1"), inner, Call("o2")});
    outer->Execute();
    EXPECT_EQ(calls, (std::vector<std::string>{"o1", "i1", "i2", "o2"}));
}

TEST_F(ExecutingActionTest, CounterRunsOnItsCountAndEveryLaterExecution) {
    auto counter = std::make_shared<CounterAction>(2);
    counter->SetNextAction(Call("next"));
    counter->Execute();
    EXPECT_TRUE(calls.empty());
    counter->Execute();
    counter->Execute();
    // The first execution is swallowed; the second and third both pass on, so reaching the count
    // does not reset it.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ExecutingActionTest, RoutineStepWithoutOwnerOrRoutineGoesStraightOn) {
    auto* doomed = GameObject::Create("Doomed")->AddComponent<Owner>();
    auto withDeadOwner = std::make_shared<RoutineAction>(doomed, Frames(1, "never"));
    // The owner dies between building the step and running it, so the step has to notice this at
    // Execute.
    Destroy(&doomed->gameObject());
    Frame();
    withDeadOwner->SetNextAction(Call("dead owner"));
    withDeadOwner->Execute();
    auto withoutRoutine = std::make_shared<RoutineAction>(owner, Routine());
    withoutRoutine->SetNextAction(Call("no routine"));
    withoutRoutine->Execute();
    EXPECT_EQ(calls, (std::vector<std::string>{"dead owner", "no routine"}));
}

TEST_F(ExecutingActionTest, FailureEndsTheBranch) {
    auto chain = std::make_shared<LinearMultyAction>(std::vector<ExecutingActionPtr>{
        std::make_shared<FunctionalityAction>([] { throw std::runtime_error("step failed"); }),
        Call("after")});
    // The throwing step runs on Execute's own call stack, so the exception reaches the caller.
    EXPECT_THROW(chain->Execute(), std::runtime_error);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ExecutingActionTest, LinksAndBreakingThem) {
    auto step = Call("x");
    EXPECT_EQ(step->NextAction(), nullptr);
    auto target = Call("y");
    step->SetNextAction(target);
    ASSERT_TRUE(step->NextActions().has_value());
    EXPECT_EQ(step->NextActions()->size(), 1u);
    EXPECT_EQ(step->NextAction(), target);

    auto a = Call("a"), b = Call("b"), c = Call("c");
    auto chain = std::make_shared<LinearMultyAction>(std::vector<ExecutingActionPtr>{a, b, c});
    chain->SetNextAction(Call("after"));
    // Breaking a group cuts the links between its inner steps as well as the link to its
    // successor. The group still starts its first step, which is why only "a" is recorded below.
    chain->BreakConnections();
    for (auto& s : {a, b, c}) EXPECT_FALSE(s->NextActions().has_value());
    EXPECT_FALSE(chain->NextActions().has_value());
    chain->Execute();
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

TEST_F(ExecutingActionTest, EmptyReturnsAFreshStepThatOnlyContinues) {
    auto e1 = ExecutingAction::Empty(), e2 = ExecutingAction::Empty();
    // The steps must be distinct objects, since a successor set on a shared one would show up for
    // its other users.
    EXPECT_NE(e1, e2);
    e1->SetNextAction(Call("after empty"));
    e1->Execute();
    EXPECT_EQ(calls, (std::vector<std::string>{"after empty"}));
}
