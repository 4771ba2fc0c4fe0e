#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/World.h"

class ExecutingAction;
using ExecutingActionPtr = std::shared_ptr<ExecutingAction>;
// Nullopt when a step has no successors; entries may be null.
using ExecutingActions = std::optional<std::vector<ExecutingActionPtr>>;

// A step of an action chain: does its work, then executes its successors. Steps are shared; the
// creator keeps the head. Chains hold no cycles.
class ExecutingAction : public std::enable_shared_from_this<ExecutingAction> {
public:
    class EmptyExecutingAction;

    virtual ~ExecutingAction() = default;

    virtual const ExecutingActions& NextActions() const { return nextActions_; }
    virtual void SetNextActions(ExecutingActions actions) { nextActions_ = std::move(actions); }
    // Unlinks the whole graph reachable from this step.
    virtual void BreakConnections();
    virtual void Execute() = 0;

    // The first successor, or null.
    ExecutingActionPtr NextAction() const;
    // Replaces the successors with this one.
    void SetNextAction(ExecutingActionPtr action);
    void InvokeNextActions();

    static ExecutingActionPtr Empty();

private:
    ExecutingActions nextActions_;
};

class ExecutingAction::EmptyExecutingAction : public ExecutingAction {
public:
    void Execute() override { InvokeNextActions(); }
};

class FunctionalityAction : public ExecutingAction {
public:
    explicit FunctionalityAction(std::function<void()> function) : function(std::move(function)) {}
    void Execute() override;

private:
    std::function<void()> function;
};

// Runs a routine on its owner and continues when it has finished. A routine runs once: executing the
// step again goes straight to the successors.
class RoutineAction : public ExecutingAction {
public:
    RoutineAction(engine::Component* owner, engine::Routine routine)
        : owner(owner), routine(std::move(routine)) {}
    void Execute() override;

private:
    engine::Ref<engine::Component> owner;
    engine::Routine routine;
};

// Waits seconds of scaled game time on its owner.
class WaitAction : public ExecutingAction {
public:
    WaitAction(engine::Component* owner, float time) : owner(owner), time(time) {}
    void Execute() override;

private:
    engine::Ref<engine::Component> owner;
    float time;
};

// Invokes its successors on the Count-th and every later execution.
class CounterAction : public ExecutingAction {
public:
    explicit CounterAction(int count) : count_(count) {}
    int Count() const { return count_; }
    void SetCount(int count) { count_ = count; }
    void Execute() override;

private:
    int count_;
    int executionTimes = 0;
};

// Steps run one after another; the chain's successors are stored on its last step.
class LinearMultyAction : public ExecutingAction {
public:
    explicit LinearMultyAction(std::vector<ExecutingActionPtr> actions);
    const ExecutingActions& NextActions() const override;
    void SetNextActions(ExecutingActions actions) override;
    void BreakConnections() override;
    void Execute() override;

private:
    ExecutingActionPtr firstAction;
    ExecutingActionPtr lastAction;
};

// Steps start together; a counter joins them and then runs the group's successors.
class ParallelMultyAction : public ExecutingAction {
public:
    explicit ParallelMultyAction(std::vector<ExecutingActionPtr> actions);
    const ExecutingActions& NextActions() const override;
    void SetNextActions(ExecutingActions actions) override;
    void Execute() override;

private:
    std::optional<std::vector<ExecutingActionPtr>> firstActions;
    std::shared_ptr<CounterAction> lastAction;
};
