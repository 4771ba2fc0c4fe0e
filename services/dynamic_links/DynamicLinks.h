#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace services {

struct AndroidLinkParameters {
    std::string packageName;
    std::int32_t minimumVersion = 0;
};
struct IOSLinkParameters {
    std::string bundleId;
    std::string appStoreId;
    std::string minimumVersion;
};
// What a dynamic link is built from.
struct DynamicLinkComponents {
    std::string link;
    std::string domainUriPrefix;
    std::optional<AndroidLinkParameters> androidParameters;
    std::optional<IOSLinkParameters> iosParameters;
};
struct ShortLinkResult {
    bool cancelled = false;
    // Set when the service failed.
    std::optional<std::string> error;
    std::string url;
};

// The dynamic-links service and the phone's share sheet, as this machine stands in for them: links
// "received" come from a test or a tool (Receive), short links are made on the service's thread
// from the prefix and a counter (or the scripted failure or cancellation), and a share only records
// what would have been offered and reports back on the service's thread.
class DynamicLinks {
public:
    struct Shared {
        std::string subject;
        std::string title;
        std::string text;
        std::string url;
    };

    static DynamicLinks& Instance();
    DynamicLinks() = default;
    ~DynamicLinks();
    DynamicLinks(const DynamicLinks&) = delete;
    DynamicLinks& operator=(const DynamicLinks&) = delete;

    // The link-received listeners; called on the service's thread with the link's full text.
    int AddLinkReceived(std::function<void(const std::string& url)> listener);
    void RemoveLinkReceived(int token);

    void GetShortLink(const DynamicLinkComponents& components, std::function<void(const ShortLinkResult&)> done);
    void Share(const std::string& subject, const std::string& title, const std::string& text, const std::string& url,
               std::function<void()> done);

    // ---- the stand-in's controls (tests, tools) ----
    void Receive(std::string url);
    // The next short link fails with this error, or is cancelled.
    void FailNextShortLink(std::string error);
    void CancelNextShortLink();
    std::vector<DynamicLinkComponents> Requested() const;
    std::vector<Shared> SharedLinks() const;
    void WaitForIdle();
    void Reset();

private:
    void Post(std::function<void()> work);
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, std::function<void(const std::string&)>> listeners_;
    int nextToken_ = 1;
    std::optional<ShortLinkResult> nextOutcome_;
    std::vector<DynamicLinkComponents> requested_;
    std::vector<Shared> shared_;
    int made_ = 0;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace services
