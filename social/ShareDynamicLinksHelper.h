#pragma once

#include <memory>
#include <string>

#include "core/config/SocialConfig.h"
#include "engine/Event.h"

class IAnalyticHelper;

// One share of a link made from the configured template with the player's id and name: shortened
// by the dynamic-links service and offered through the share sheet. Finished is raised once.
class ShareDynamicLinksHelper {
public:
    engine::Event<bool> Finished;

    ShareDynamicLinksHelper(ShareLinkConfig shareLinkConfig, std::string iosBundleIdentifier, std::string iosAppId,
                            std::string androidBundleIdentifier, std::string senderId, std::string senderName,
                            std::string applicationName, IAnalyticHelper* analytic);
    ~ShareDynamicLinksHelper();

    // The template with its placeholders filled; every value is percent-encoded so that it stays
    // one query value, whatever a name holds.
    static std::string BuildDeepLink(const DynamicLinkConfig& config, const std::string& senderId,
                                     const std::string& senderName);
    void Share();

private:
    std::string FillText(std::string text) const;
    void OnShortLink(bool cancelled, const std::string& error, const std::string& url);
    void Finish(bool result);

    ShareLinkConfig shareLinkConfig;
    std::string iosBundleIdentifier;
    std::string iosAppId;
    std::string androidBundleIdentifier;
    std::string senderId;
    std::string senderName;
    std::string applicationName;
    IAnalyticHelper* analytic;
    bool finished = false;
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
};
