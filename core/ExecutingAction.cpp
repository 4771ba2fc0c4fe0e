/*
 * Implements a graph of shared steps in which each step passes control on by executing its
 * successors. Synchronous steps do so before Execute returns, while routine and wait steps do so
 * later from a coroutine on their owner. Linear and parallel groups wire their inner steps
 * together once, in the constructor, and keep their outer successors on an inner last step, so a
 * group can be linked like a single step.
 */
#include "core/ExecutingAction.h"

#include "engine/Debug.h"

void ExecutingAction::BreakConnections() {
    if (!NextActions()) return;
    // Successors are unlinked before this step drops its own links, since those links are the way
    // to reach them. A step shared by two branches has no successors left on the second visit and
    // returns at once.
    for (auto& next : *NextActions())
        if (next) next->BreakConnections();
    SetNextActions(std::nullopt);
}

ExecutingActionPtr ExecutingAction::NextAction() const {
    const auto& next = NextActions();
    return next && !next->empty() ? next->front() : nullptr;
}

void ExecutingAction::SetNextAction(ExecutingActionPtr action) {
    SetNextActions(std::vector<ExecutingActionPtr>{std::move(action)});
}

void ExecutingAction::InvokeNextActions() {
    if (!NextActions()) return;
    // A successor may relink this step while it runs.
    auto next = *NextActions();
    for (auto& action : next)
        if (action) action->Execute();
}

ExecutingActionPtr ExecutingAction::Empty() {
    return std::make_shared<EmptyExecutingAction>();
}

void FunctionalityAction::Execute() {
    if (function) function();
    InvokeNextActions();
}

void RoutineAction::Execute() {
    engine::Component* host = owner.Get();
    if (!host || host->IsDestroyed() || !routine) {
        InvokeNextActions();
        return;
    }
    // The coroutine holds this pointer so the step survives until its routine ends, even if the
    // creator lets go of the chain. It requires the step to be owned by a shared_ptr.
    auto self = shared_from_this();
    // The lambda captures nothing on purpose: parameters are moved into the coroutine frame,
    // whereas captures would die with this local lambda while the coroutine is still suspended.
    auto wrapper = [](std::shared_ptr<ExecutingAction> step, engine::Routine inner) -> engine::Routine {
        co_await std::move(inner);
        step->InvokeNextActions();
    };
    host->StartCoroutine(wrapper(self, std::move(routine)));
}

void WaitAction::Execute() {
    engine::Component* host = owner.Get();
    if (!host || host->IsDestroyed()) {
        // The wait cannot run anywhere; the branch ends as a failed start would end it.
        engine::Debug::LogError("WaitAction has no owner to wait on");
        return;
    }
    auto wrapper = [](std::shared_ptr<ExecutingAction> step, float seconds) -> engine::Routine {
        co_await engine::WaitForSeconds{seconds};
        step->InvokeNextActions();
    };
    host->StartCoroutine(wrapper(shared_from_this(), time));
}

void CounterAction::Execute() {
    ++executionTimes;
    if (executionTimes >= count_) InvokeNextActions();
}

LinearMultyAction::LinearMultyAction(std::vector<ExecutingActionPtr> actions) {
    if (actions.empty()) return;
    // Steps A, B, C become A to B and B to C, replacing any successors A and B had; C keeps its
    // own. The steps must not be null.
    for (std::size_t i = 0; i + 1 < actions.size(); ++i) actions[i]->SetNextAction(actions[i + 1]);
    firstAction = actions.front();
    lastAction = actions.back();
}

const ExecutingActions& LinearMultyAction::NextActions() const {
    return lastAction ? lastAction->NextActions() : ExecutingAction::NextActions();
}

void LinearMultyAction::SetNextActions(ExecutingActions actions) {
    if (lastAction)
        lastAction->SetNextActions(std::move(actions));
    else
        ExecutingAction::SetNextActions(std::move(actions));
}

void LinearMultyAction::BreakConnections() {
    // The walk from the first step follows the links through the last step into the chain's
    // successors. The base call matters for an empty chain, whose successors are stored on the
    // chain itself.
    if (firstAction) firstAction->BreakConnections();
    ExecutingAction::BreakConnections();
}

void LinearMultyAction::Execute() {
    // Only the first step is started; the links carry control to the rest and on to the
    // successors. Invoking the successors here as well would run them twice.
    if (firstAction)
        firstAction->Execute();
    else
        InvokeNextActions();
}

ParallelMultyAction::ParallelMultyAction(std::vector<ExecutingActionPtr> actions) {
    if (actions.empty()) return;
    // Each finished step executes the shared counter once. With two steps the first to finish
    // raises it to 1 and stops there, and the second reaches 2 and lets the group's successors
    // run.
    lastAction = std::make_shared<CounterAction>(static_cast<int>(actions.size()));
    for (auto& action : actions) action->SetNextAction(lastAction);
    firstActions = std::move(actions);
}

const ExecutingActions& ParallelMultyAction::NextActions() const {
    return lastAction ? lastAction->NextActions() : ExecutingAction::NextActions();
}

void ParallelMultyAction::SetNextActions(ExecutingActions actions) {
    if (lastAction)
        lastAction->SetNextActions(std::move(actions));
    else
        ExecutingAction::SetNextActions(std::move(actions));
}

void ParallelMultyAction::Execute() {
    if (!firstActions) {
        InvokeNextActions();
        return;
    }
    // The copy keeps every step alive through the loop, even if one of them releases this group.
    auto steps = *firstActions;
    for (auto& action : steps)
        if (action) action->Execute();
}
