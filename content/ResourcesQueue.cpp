/*
 * Runs content requests one at a time on a network and a disk channel. Adding a request sends it
 * at once when its queue is free, otherwise parks it in a deque. When the request raises Finished,
 * the queue drops it and asks the Dispatcher for a later CheckNextRequest, which picks the next
 * one. A set currentRequest means the channel is busy, so a request that never finished would hold
 * up everything behind it.
 */
#include "content/ResourcesQueue.h"

#include <exception>
#include <utility>

#include "core/Dispatcher.h"
#include "core/Logger.h"

namespace {

// Raises the request's Finished when the routine that carries it ends, however it ends: run to the
// end, stopped with its host, or never started. It travels as a parameter of that routine, so it is
// destroyed with the routine's frame in every case.
class FinishGuard {
public:
    explicit FinishGuard(std::function<void()> raise) : raise_(std::move(raise)) {}
    // A moved-from std::function may still hold its target, so the source is emptied explicitly;
    // otherwise the guard left behind in Send could raise Finished before the routine had run.
    FinishGuard(FinishGuard&& other) noexcept : raise_(std::exchange(other.raise_, nullptr)) {}
    FinishGuard(const FinishGuard&) = delete;
    FinishGuard& operator=(const FinishGuard&) = delete;
    FinishGuard& operator=(FinishGuard&&) = delete;
    ~FinishGuard() {
        if (!raise_) return;
        // An exception leaving a destructor ends the program, so one thrown by a Finished handler
        // is logged here instead.
        try {
            raise_();
        } catch (const std::exception& e) {
            Logger::LogError(std::string("Request finish failed: ") + e.what(),
                             LoggerGroups::RESOURCES_QUEUE);
        } catch (...) {
            Logger::LogError("Request finish failed", LoggerGroups::RESOURCES_QUEUE);
        }
    }

private:
    std::function<void()> raise_;
};

engine::Routine RunGuarded(FinishGuard guard, engine::Routine routine) {
    co_await std::move(routine);
    (void)guard;  // raises Finished when this frame goes away
}

}  // namespace

// ---- CoroutineRequest ---------------------------------------------------------------------------

CoroutineRequest::CoroutineRequest(engine::Component* host, engine::Routine routine, std::string name)
    : name(std::move(name)), routine(std::move(routine)), host(host) {}

void CoroutineRequest::RaiseFinished() {
    if (done) return;
    done = true;
    finished.Invoke();
}

void CoroutineRequest::Send() {
    // A second Send must stop here, because the first has already moved the routine away.
    if (sent) return;
    sent = true;
    engine::Component* target = host.Get();
    if (!target || target->IsDestroyed() || !routine) {
        RaiseFinished();
        return;
    }
    // The captured shared_ptr keeps the request alive until the guard is gone, even if the queue
    // has let go of it. shared_from_this needs the request to be owned by a shared_ptr already.
    FinishGuard guard([self = shared_from_this()] { self->RaiseFinished(); });
    target->StartCoroutine(RunGuarded(std::move(guard), std::move(routine)));
}

// ---- RequestsQueueBase --------------------------------------------------------------------------

RequestsQueueBase::RequestsQueueBase(int updatesBetweenLoads) : updatesBetweenLoads(updatesBetweenLoads) {}

RequestsQueueBase::~RequestsQueueBase() {
    *alive = false;
    // The request may outlive the queue, and its handler holds a bare this.
    if (currentRequest && finishedToken) currentRequest->Finished().Remove(finishedToken);
}

void RequestsQueueBase::SetIsBlocked(bool value) {
    if (isBlocked == value) return;
    isBlocked = value;
    // A request in flight keeps running through a block. If this call starts one during the pause
    // between loads, the check still pending finds currentRequest set and does nothing.
    if (!isBlocked && !currentRequest) CheckNextRequest();
}

void RequestsQueueBase::SendRequest(ResourceRequestPtr request) {
    currentRequest = request;
    // Subscribed before Send, so a request that finishes inside Send is handled like any other.
    finishedToken = request->Finished().AddToken([this] { CurrentRequest_Finished(); });
    // A finish inside Send resets currentRequest, so the parameter is what keeps the request alive
    // until the call returns.
    request->Send();
}

// The queue must not be empty, since front() on an empty deque is undefined.
void RequestsQueueBase::SendNextRequest(std::deque<ResourceRequestPtr>& queue) {
    ResourceRequestPtr next = std::move(queue.front());
    queue.pop_front();
    SendRequest(std::move(next));
}

void RequestsQueueBase::CurrentRequest_Finished() {
    if (currentRequest) {
        currentRequest->Finished().Remove(finishedToken);
        finishedToken = 0;
        currentRequest.reset();
    }
    std::weak_ptr<bool> weak = alive;
    Dispatcher::ExecuteInUpdate(
        [weak, this] {
            if (auto live = weak.lock(); live && *live) CheckNextRequest();
        },
        updatesBetweenLoads);
}

// ---- RequestsQueue ------------------------------------------------------------------------------

void RequestsQueue::AddRequest(ResourceRequestPtr request) {
    if (!request) return;
    // In the pause after a load nothing is in flight, yet waiting requests still count: with B
    // waiting, a new C goes behind it.
    if (currentRequest || !requestsQueue.empty() || isBlocked) {
        requestsQueue.push_back(std::move(request));
        return;
    }
    SendRequest(std::move(request));
}

void RequestsQueue::CheckNextRequest() {
    if (isBlocked || currentRequest) return;
    if (!requestsQueue.empty()) SendNextRequest(requestsQueue);
}

// ---- RequestsQueueWithPriority ------------------------------------------------------------------

void RequestsQueueWithPriority::SetIsLowPriorityQueueBlocked(bool value) {
    if (isLowPriorityQueueBlocked == value) return;
    isLowPriorityQueueBlocked = value;
    // A waiting high-priority request holds this back; the check that follows the last load serves
    // it first.
    if (!isLowPriorityQueueBlocked && !isBlocked && !currentRequest && highPriorityQueue.empty() &&
        !lowPriorityQueue.empty())
        SendNextRequest(lowPriorityQueue);
}

void RequestsQueueWithPriority::AddLowPriorityRequest(ResourceRequestPtr request) {
    if (!request) return;
    if (currentRequest || !highPriorityQueue.empty() || !lowPriorityQueue.empty() ||
        isLowPriorityQueueBlocked || isBlocked) {
        lowPriorityQueue.push_back(std::move(request));
        return;
    }
    SendRequest(std::move(request));
}

void RequestsQueueWithPriority::AddHighPriorityRequest(ResourceRequestPtr request) {
    if (!request) return;
    // The low-priority deque is deliberately absent from this test: with L1 in flight and L2
    // waiting, a new H is parked but starts before L2.
    if (currentRequest || !highPriorityQueue.empty() || isBlocked) {
        highPriorityQueue.push_back(std::move(request));
        return;
    }
    SendRequest(std::move(request));
}

void RequestsQueueWithPriority::CheckNextRequest() {
    if (isBlocked || currentRequest) return;
    // With only blocked low-priority requests left nothing starts; lifting their block restarts
    // the queue.
    if (!highPriorityQueue.empty())
        SendNextRequest(highPriorityQueue);
    else if (!lowPriorityQueue.empty() && !isLowPriorityQueueBlocked)
        SendNextRequest(lowPriorityQueue);
}

// ---- ResourcesQueue -----------------------------------------------------------------------------

ResourcesQueue::ResourcesQueue()
    : networkRequestsQueue(std::make_unique<RequestsQueueWithPriority>(2)),
      diskRequestsQueue(std::make_unique<RequestsQueue>(2)) {}

void ResourcesQueue::SetIsBlocked(bool value) {
    isBlocked = value;
    // Ads share the network queue, so this holds them back too, whatever their own block says.
    networkRequestsQueue->SetIsBlocked(value);
    diskRequestsQueue->SetIsBlocked(value);
}

void ResourcesQueue::AddNetworkRequest(ResourceRequestPtr request) {
    networkRequestsQueue->AddHighPriorityRequest(std::move(request));
}

void ResourcesQueue::AddDiskRequest(ResourceRequestPtr request) {
    diskRequestsQueue->AddRequest(std::move(request));
}

bool ResourcesQueue::IsAdBlocked() const {
    return networkRequestsQueue->IsLowPriorityQueueBlocked();
}

void ResourcesQueue::SetIsAdBlocked(bool value) {
    networkRequestsQueue->SetIsLowPriorityQueueBlocked(value);
}

void ResourcesQueue::AddAdRequest(ResourceRequestPtr request) {
    networkRequestsQueue->AddLowPriorityRequest(std::move(request));
}
