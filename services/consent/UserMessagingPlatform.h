#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

// The consent platform's answers and settings, shaped as Google's User Messaging Platform shapes them.
struct FormError {
    std::int32_t ErrorCode = 0;
    std::string Message;
};
enum class ConsentStatus : std::int32_t { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
enum class PrivacyOptionsRequirementStatus : std::int32_t { Unknown = 0, NotRequired = 1, Required = 2 };
struct ConsentRequestParameters {
    bool TagForUnderAgeOfConsent = false;
};
using FormCallback = std::function<void(const std::optional<FormError>&)>;

class ConsentForm;
using ConsentFormPtr = std::shared_ptr<ConsentForm>;

// The consent status of this installation: asked for with Update, answered on the calling world's
// main loop on a later frame.
class ConsentInformation {
public:
    static void Update(const ConsentRequestParameters& request, FormCallback onDone);
    static ConsentStatus GetConsentStatus();
    static bool IsConsentFormAvailable();
    static PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus();
    // Forgets the answer: the status is Unknown and the IAB TCF keys are gone.
    static void Reset();
};

// The consent form: loaded, then shown once. The form is a screen of its own above everything the
// game draws; the player answers it, the platform writes the IAB TCF keys into the application's
// default shared preferences, and the dismissal is reported on a later frame.
class ConsentForm : public std::enable_shared_from_this<ConsentForm> {
public:
    static void Load(std::function<void(const ConsentFormPtr&, const std::optional<FormError>&)> onLoaded);
    // The privacy-options form: the same screen, shown again for a player who wants to change it.
    static void ShowPrivacyOptionsForm(FormCallback onDismissed);
    void Show(FormCallback onDismissed);
    bool WasShown() const { return shown; }

private:
    bool shown = false;
};

// What a player answers in the form: a consent per publisher purpose ("1" or "0" for each of the
// eleven purposes of IAB TCF) and whether the ad partners may use the data.
struct ConsentAnswer {
    std::string purposeConsents = "11111111111";
    bool adPartners = true;
    static ConsentAnswer ConsentToAll() { return {"11111111111", true}; }
    static ConsentAnswer DoNotConsent() { return {"00000000000", false}; }
};

// The stand-in of the platform: where this device is (inside the EEA a form is required until it is
// answered; outside none is), scripted outcomes of the next calls, and the player's side of the form.
// Its state is the world's default shared preferences, where the real platform keeps it too. Every
// call is written to "ump.log" in the world's data folder.
class UserMessagingPlatform {
public:
    enum class Region { InsideEEA, OutsideEEA };
    enum class Call { Update, LoadForm, ShowForm, ShowPrivacyOptionsForm };
    struct CallScript {
        bool fail = false;
        std::int32_t errorCode = 2;  // the platform's network error
        std::string error = "Error making request.";
        double delaySeconds = 0;
        bool hold = false;
    };

    static constexpr const char* LOG_FILE = "ump.log";
    static constexpr const char* FORM_TEMPLATE = "Platform/ConsentForm";
    static constexpr const char* OPTION_TEMPLATE = "Platform/ConsentOption";
    // The eleven purposes of IAB TCF 2.2, as the form names them.
    static const std::vector<std::string>& PurposeNames();
    // The additional-consent ids of the ad partners the form asks for.
    static const std::vector<std::string>& AdPartnerIds();

    static UserMessagingPlatform& Instance();
    UserMessagingPlatform();
    ~UserMessagingPlatform();
    UserMessagingPlatform(const UserMessagingPlatform&) = delete;
    UserMessagingPlatform& operator=(const UserMessagingPlatform&) = delete;

    void SetRegion(Region region);
    Region GetRegion() const;
    // The application's name the form shows.
    void SetAppName(std::string name);
    // The next call of that kind follows the script; later ones the next scripts, then succeed.
    void ScriptNextCall(Call call, CallScript script);
    void ReleaseHeld();
    void WaitForIdle();
    // Back to a fresh platform (inside the EEA, no scripts). The device's stored answer stays.
    void Reset();

    // ---- the player's side (main thread) ----
    bool IsFormShowing() const;
    // Answers the form on screen as the player's buttons do; false when none is shown.
    bool Answer(const ConsentAnswer& answer);
    // The calls received, in order ("Update", "LoadForm", "ShowForm", "ShowPrivacyOptionsForm").
    std::vector<std::string> Calls() const;

    struct Shared;

private:
    friend class ConsentInformation;
    friend class ConsentForm;
    std::shared_ptr<Shared> shared_;
};

}  // namespace services
