#pragma once

#include <deque>
#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

// One unit of work of a request queue. Finished is raised exactly once, when the work has ended,
// whether it succeeded or not; the queue moves on only then.
class IResourceRequest {
public:
    virtual ~IResourceRequest() = default;
    virtual engine::Event<>& Finished() = 0;
    virtual const std::string& Name() const = 0;
    virtual void Send() = 0;
};
using ResourceRequestPtr = std::shared_ptr<IResourceRequest>;

// A request that runs a routine on a host component and finishes when the routine has ended. It also
// finishes when its routine is stopped early (the host deactivated or destroyed), so a vanished host
// never keeps a queue busy; with no host or no routine it finishes at once. Made with make_shared.
class CoroutineRequest : public IResourceRequest, public std::enable_shared_from_this<CoroutineRequest> {
public:
    CoroutineRequest(engine::Component* host, engine::Routine routine, std::string name);
    engine::Event<>& Finished() override { return finished; }
    const std::string& Name() const override { return name; }
    void Send() override;

private:
    void RaiseFinished();

    engine::Event<> finished;
    std::string name;
    engine::Routine routine;
    engine::Ref<engine::Component> host;
    bool sent = false;
    bool done = false;
};

class IRequestsQueue {
public:
    virtual ~IRequestsQueue() = default;
    virtual int RequestsQueueCount() const = 0;
    virtual bool IsBlocked() const = 0;
    virtual void SetIsBlocked(bool value) = 0;
    virtual void AddRequest(ResourceRequestPtr request) = 0;
};

class IRequestsQueueWithPriority {
public:
    virtual ~IRequestsQueueWithPriority() = default;
    virtual bool IsBlocked() const = 0;
    virtual void SetIsBlocked(bool value) = 0;
    virtual bool IsLowPriorityQueueBlocked() const = 0;
    virtual void SetIsLowPriorityQueueBlocked(bool value) = 0;
    virtual int HighPriorityQueueCount() const = 0;
    virtual int LowPriorityQueueCount() const = 0;
    virtual void AddLowPriorityRequest(ResourceRequestPtr request) = 0;
    virtual void AddHighPriorityRequest(ResourceRequestPtr request) = 0;
};

class IResourcesQueue {
public:
    virtual ~IResourcesQueue() = default;
    virtual bool IsBlocked() const = 0;
    virtual void SetIsBlocked(bool value) = 0;
    virtual void AddNetworkRequest(ResourceRequestPtr request) = 0;
    virtual void AddDiskRequest(ResourceRequestPtr request) = 0;
};

class IAdQueue {
public:
    virtual ~IAdQueue() = default;
    virtual bool IsAdBlocked() const = 0;
    virtual void SetIsAdBlocked(bool value) = 0;
    virtual void AddAdRequest(ResourceRequestPtr request) = 0;
};

// One request in flight at a time; after it finishes, the next one starts updatesBetweenLoads
// dispatcher frames later. Main thread only.
class RequestsQueueBase {
public:
    explicit RequestsQueueBase(int updatesBetweenLoads);
    virtual ~RequestsQueueBase();
    RequestsQueueBase(const RequestsQueueBase&) = delete;
    RequestsQueueBase& operator=(const RequestsQueueBase&) = delete;

    virtual bool IsBlocked() const { return isBlocked; }
    // Unblocking an idle queue starts the next request at once.
    virtual void SetIsBlocked(bool value);
    virtual void CheckNextRequest() = 0;

protected:
    void SendRequest(ResourceRequestPtr request);
    void SendNextRequest(std::deque<ResourceRequestPtr>& queue);
    void CurrentRequest_Finished();

    bool isBlocked = false;
    ResourceRequestPtr currentRequest;
    int updatesBetweenLoads;

private:
    int finishedToken = 0;
    // Dispatched steps check it, so a queue that is gone is never called back.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

class RequestsQueue : public RequestsQueueBase, public IRequestsQueue {
public:
    using RequestsQueueBase::RequestsQueueBase;
    bool IsBlocked() const override { return RequestsQueueBase::IsBlocked(); }
    void SetIsBlocked(bool value) override { RequestsQueueBase::SetIsBlocked(value); }
    int RequestsQueueCount() const override { return static_cast<int>(requestsQueue.size()); }
    void AddRequest(ResourceRequestPtr request) override;
    void CheckNextRequest() override;

private:
    std::deque<ResourceRequestPtr> requestsQueue;
};

// A waiting high-priority request always goes before any low-priority one; the low priority can be
// blocked on its own.
class RequestsQueueWithPriority : public RequestsQueueBase, public IRequestsQueueWithPriority {
public:
    using RequestsQueueBase::RequestsQueueBase;
    bool IsBlocked() const override { return RequestsQueueBase::IsBlocked(); }
    void SetIsBlocked(bool value) override { RequestsQueueBase::SetIsBlocked(value); }
    bool IsLowPriorityQueueBlocked() const override { return isLowPriorityQueueBlocked; }
    void SetIsLowPriorityQueueBlocked(bool value) override;
    int HighPriorityQueueCount() const override { return static_cast<int>(highPriorityQueue.size()); }
    int LowPriorityQueueCount() const override { return static_cast<int>(lowPriorityQueue.size()); }
    void AddLowPriorityRequest(ResourceRequestPtr request) override;
    void AddHighPriorityRequest(ResourceRequestPtr request) override;
    void CheckNextRequest() override;

private:
    std::deque<ResourceRequestPtr> lowPriorityQueue;
    std::deque<ResourceRequestPtr> highPriorityQueue;
    bool isLowPriorityQueueBlocked = false;
};

// The shared queue of all content loads: a network channel (high priority for downloads, low for ad
// loads) and a disk channel, each one request at a time, two frames apart.
class ResourcesQueue : public IResourcesQueue, public IAdQueue {
public:
    ResourcesQueue();
    bool IsBlocked() const override { return isBlocked; }
    void SetIsBlocked(bool value) override;
    void AddNetworkRequest(ResourceRequestPtr request) override;
    void AddDiskRequest(ResourceRequestPtr request) override;
    bool IsAdBlocked() const override;
    void SetIsAdBlocked(bool value) override;
    void AddAdRequest(ResourceRequestPtr request) override;

    const IRequestsQueueWithPriority& NetworkQueue() const { return *networkRequestsQueue; }
    const IRequestsQueue& DiskQueue() const { return *diskRequestsQueue; }

private:
    std::unique_ptr<IRequestsQueueWithPriority> networkRequestsQueue;
    std::unique_ptr<IRequestsQueue> diskRequestsQueue;
    bool isBlocked = false;
};
