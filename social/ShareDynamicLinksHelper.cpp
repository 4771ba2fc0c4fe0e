/*
 * Turns a share configuration into a short link and opens the share dialog with it. Share builds
 * the deep link and asks the DynamicLinks service to shorten it; OnShortLink checks the answer,
 * fills in the texts and starts the share; Finish raises the result. Both service callbacks pass
 * through the Dispatcher and check the lifetime token before they touch the helper, which may be
 * gone by then.
 */
#include "social/ShareDynamicLinksHelper.h"

#include <exception>
#include <stdexcept>

#include "analytics/IBingoAnalytic.h"
#include "core/Dispatcher.h"
#include "engine/runtime/Url.h"
#include "services/dynamic_links/DynamicLinks.h"

namespace {

// The search resumes after the inserted text, so a replacement that contains the placeholder is
// not expanded again and the loop ends. from must not be empty.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

ShareDynamicLinksHelper::ShareDynamicLinksHelper(ShareLinkConfig shareLinkConfig, std::string iosBundleIdentifier,
                                                 std::string iosAppId, std::string androidBundleIdentifier,
                                                 std::string senderId, std::string senderName,
                                                 std::string applicationName, IAnalyticHelper* analytic)
    : shareLinkConfig(std::move(shareLinkConfig)),
      iosBundleIdentifier(std::move(iosBundleIdentifier)),
      iosAppId(std::move(iosAppId)),
      androidBundleIdentifier(std::move(androidBundleIdentifier)),
      senderId(std::move(senderId)),
      senderName(std::move(senderName)),
      applicationName(std::move(applicationName)),
      analytic(analytic) {}

ShareDynamicLinksHelper::~ShareDynamicLinksHelper() = default;

std::string ShareDynamicLinksHelper::BuildDeepLink(const DynamicLinkConfig& config, const std::string& senderId,
                                                   const std::string& senderName) {
    // Values are escaped one by one as they go in, so a '&' in a name does not start a new
    // parameter; the template itself is used as written.
    std::string link = ReplaceAll(config.Template, "{@Token}", engine::UrlEscape(config.Token));
    link = ReplaceAll(link, "{@SenderId}", engine::UrlEscape(senderId));
    return ReplaceAll(link, "{@SenderName}", engine::UrlEscape(senderName));
}

// The sender's name goes in last, so a player called "{@ApplicationName}" keeps that name in the
// text. Nothing is escaped, as this is text for people and not part of a link.
std::string ShareDynamicLinksHelper::FillText(std::string text) const {
    text = ReplaceAll(std::move(text), "{@ApplicationName}", applicationName);
    return ReplaceAll(std::move(text), "{@SenderName}", senderName);
}

void ShareDynamicLinksHelper::Share() {
    try {
        const DynamicLinkConfig& config = shareLinkConfig.DynamicLinkConfig;
        services::DynamicLinkComponents components;
        components.link = BuildDeepLink(config, senderId, senderName);
        components.domainUriPrefix = config.URIPrefix;
        // A minimum version of 0, or an empty one for iOS below, leaves that platform's parameters
        // out of the link.
        if (config.AndroidMinimumVersion > 0)
            components.androidParameters = services::AndroidLinkParameters{androidBundleIdentifier, config.AndroidMinimumVersion};
        if (!config.IOSMinimumVersion.empty())
            components.iosParameters = services::IOSLinkParameters{iosBundleIdentifier, iosAppId, config.IOSMinimumVersion};
        std::weak_ptr<int> alive = lifetime;
        // The result is copied into the queued call, because the reference may not outlast this
        // callback. The token is tested when the queued call runs, not when it is queued, as the
        // helper can be destroyed in between.
        services::DynamicLinks::Instance().GetShortLink(components, [this, alive](const services::ShortLinkResult& r) {
            Dispatcher::ExecuteInUpdate(
                [this, alive, r] {
                    if (alive.lock()) OnShortLink(r.cancelled, r.error.value_or(""), r.error ? "" : r.url);
                },
                0);
        });
    } catch (const std::exception&) {
        if (analytic) analytic->SendError("error_share_dynamic_link", std::current_exception());
        Finish(false);
    }
}

void ShareDynamicLinksHelper::OnShortLink(bool cancelled, const std::string& error, const std::string& url) {
    if (cancelled) {
        if (analytic) analytic->SendError("error_share_dl_short_link_was_canceled", nullptr);
        Finish(false);
        return;
    }
    // A reply without an error but with an empty url also counts as a failure and is reported as
    // "no short link".
    if (!error.empty() || url.empty()) {
        if (analytic)
            analytic->SendError("error_share_dl_short_link",
                                std::make_exception_ptr(std::runtime_error(error.empty() ? "no short link" : error)));
        Finish(false);
        return;
    }
    std::string text;
    try {
        text = FillText(shareLinkConfig.GetText());
    } catch (const std::exception&) {
        // No share text configured: the share ends here, so whoever waits for it is not left waiting.
        if (analytic) analytic->SendError("error_share_dynamic_link", std::current_exception());
        Finish(false);
        return;
    }
    std::weak_ptr<int> alive = lifetime;
    // This callback carries no result, so true means only that the service reported back, not that
    // the player sent anything.
    services::DynamicLinks::Instance().Share(
        FillText(shareLinkConfig.Subject), FillText(shareLinkConfig.Title), text, url, [this, alive] {
            Dispatcher::ExecuteInUpdate(
                [this, alive] {
                    if (alive.lock()) Finish(true);
                },
                0);
        });
}

void ShareDynamicLinksHelper::Finish(bool result) {
    // Only the first result is raised. The flag is set before the event, so a listener that leads
    // back here does not raise it again; nothing in these methods clears it, so one helper reports
    // one share.
    if (finished) return;
    finished = true;
    Finished.Invoke(result);
}
