/*
 * Plays a consent platform: it answers update and load requests on later frames, shows a form
 * built from engine templates and writes the player's choice to the preference store under the IAB
 * TCF keys. A successful Update derives the status and whether a form is available from the region
 * and the stored answer; Load and the privacy options form depend on that result. A button on the
 * form leads through Answer to Store and then CloseForm, which posts the dismissal callback.
 * Shared holds the state for all of this, part guarded by its mutex and part used by the main
 * thread alone, and delayed answers keep it alive.
 */
#include "services/consent/UserMessagingPlatform.h"

#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/World.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/template/Template.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIToggle.h"
#include "services/ScriptedCalls.h"

namespace services {

namespace {

// Where the platform keeps its own answer, beside the IAB TCF keys it writes for the app.
constexpr const char* STATUS_KEY = "UMP_consentStatus";
constexpr const char* ADDITIONAL_CONSENT_VERSION = "2~";
// Legitimate interests the vendors keep unless the player objects: purposes 2, 7, 8, 9 and 10.
constexpr const char* LEGITIMATE_INTERESTS = "01000011110";

// These names go into both the recorded calls and the log lines.
const char* CallName(UserMessagingPlatform::Call call) {
    switch (call) {
        case UserMessagingPlatform::Call::Update:
            return "Update";
        case UserMessagingPlatform::Call::LoadForm:
            return "LoadForm";
        case UserMessagingPlatform::Call::ShowForm:
            return "ShowForm";
        case UserMessagingPlatform::Call::ShowPrivacyOptionsForm:
            return "ShowPrivacyOptionsForm";
    }
    return "?";
}

}  // namespace

// Held by shared_ptr because delayed answers run on detached threads that may outlast the platform
// object.
struct UserMessagingPlatform::Shared : ScriptedCalls {
    // Guarded by mutex.
    Region region = Region::InsideEEA;
    // Each kind of call has its own queue, and each call of that kind uses up one script from the
    // front.
    std::map<Call, std::deque<CallScript>> scripts;
    std::vector<std::string> calls;
    std::string appName = "This app";

    // Main thread only.
    ConsentStatus status = ConsentStatus::Unknown;
    // Becomes true only through Refresh, so no form can be loaded before an Update has succeeded.
    bool formAvailable = false;
    PrivacyOptionsRequirementStatus privacyOptions = PrivacyOptionsRequirementStatus::Unknown;
    // The reference tells whether a form is showing; a form destroyed elsewhere counts as closed.
    engine::Ref<engine::GameObject> form;
    engine::MainThreadPoster formPoster;
    FormCallback onDismissed;

    // Every platform call starts here: it is recorded, its script is taken and one line is logged.
    // With an empty queue a default CallScript is used. Calls that are going to fail are recorded
    // as well.
    CallScript Take(Call call, std::string detail = {}) {
        CallScript script;
        {
            std::lock_guard lock(mutex);
            calls.emplace_back(CallName(call));
            auto& queue = scripts[call];
            if (!queue.empty()) {
                script = queue.front();
                queue.pop_front();
            }
        }
        std::string line = CallName(call);
        if (!detail.empty()) line += " " + detail;
        if (script.fail) line += " fails: " + std::to_string(script.errorCode) + " " + script.error;
        Log(engine::Application::persistentDataPath(), LOG_FILE, line);
        return script;
    }

    // Runs work on the calling world's main loop on a later frame, after the script's delay or hold.
    void Deliver(const std::shared_ptr<Shared>& self, const CallScript& script, std::function<void()> work) {
        // Taken on the calling thread, so the answer reaches the world that asked even when
        // another thread posts it.
        engine::MainThreadPoster poster = engine::World::Current().Poster();
        std::uint64_t ticket;
        {
            std::lock_guard lock(mutex);
            // Registers the call as running before any thread starts; the ticket is what Wait uses
            // for this call.
            ticket = BeginLocked();
        }
        if (script.delaySeconds <= 0 && !script.hold) {
            engine::PostToMain(poster, std::move(work));
            // Done marks the work as posted, not as run. After WaitForIdle the main loop may still
            // have to turn before the game gets its answer.
            Done();
            return;
        }
        // The thread only waits and posts; the work itself touches fields meant for the main
        // thread and so must run there.
        std::thread([self, poster, script, ticket, work = std::move(work)] {
            self->Wait(script.delaySeconds, script.hold, ticket);
            engine::PostToMain(poster, work);
            self->Done();
        }).detach();
    }

    Region CurrentRegion() const {
        std::lock_guard lock(mutex);
        return region;
    }

    // What the device's stored answer says now.
    void Refresh() {
        engine::PreferenceStore& store = engine::PreferenceStore::SharedDefault();
        // Outside the EEA a stored answer is not looked at. Only the flag that the GDPR does not
        // apply is written, and the other keys keep what they had.
        if (CurrentRegion() == Region::OutsideEEA) {
            status = ConsentStatus::NotRequired;
            formAvailable = false;
            privacyOptions = PrivacyOptionsRequirementStatus::NotRequired;
            store.SetInt("IABTCF_gdprApplies", 0);
            store.Save();
            return;
        }
        // Anything but a stored Obtained, including a missing key, means the player still has to
        // be asked.
        status = store.GetInt(STATUS_KEY, 0) == static_cast<int>(ConsentStatus::Obtained) ? ConsentStatus::Obtained
                                                                                          : ConsentStatus::Required;
        // Stays true after an answer as well, so the player can open the form again and change it.
        formAvailable = true;
        privacyOptions = PrivacyOptionsRequirementStatus::Required;
    }

    // The player's answer, written as the platform writes it.
    void Store(const ConsentAnswer& answer) {
        engine::PreferenceStore& store = engine::PreferenceStore::SharedDefault();
        std::string consents = answer.purposeConsents;
        // Exactly one character for each of the eleven purposes: a short answer is filled with
        // refusals, "101" becoming "10100000000", and a longer one is cut.
        consents.resize(11, '0');
        std::string partners;
        if (answer.adPartners)
            for (const auto& id : AdPartnerIds()) partners += (partners.empty() ? "" : ".") + id;
        store.SetInt("IABTCF_CmpSdkID", 300);
        store.SetInt("IABTCF_CmpSdkVersion", 2);
        store.SetInt("IABTCF_PolicyVersion", 4);
        store.SetInt("IABTCF_gdprApplies", 1);
        store.SetString("IABTCF_PurposeConsents", consents);
        store.SetString("IABTCF_PurposeLegitimateInterests", LEGITIMATE_INTERESTS);
        store.SetString("IABTCF_PublisherConsent", consents);
        store.SetString("IABTCF_PublisherLegitimateInterests", LEGITIMATE_INTERESTS);
        // With partners this gives "2~1301.1423.2898.3234~dv.", without them "2~~dv.".
        store.SetString("IABTCF_AddtlConsent", std::string(ADDITIONAL_CONSENT_VERSION) + partners + "~dv.");
        // This key is what Refresh reads back, so the answer also holds in later runs.
        store.SetInt(STATUS_KEY, static_cast<int>(ConsentStatus::Obtained));
        store.Save();
        // Set here too, so the status is right at once and needs no further Update.
        status = ConsentStatus::Obtained;
        Log(engine::Application::persistentDataPath(), LOG_FILE,
            "Answered " + consents + (answer.adPartners ? " with" : " without") + " ad partners");
    }

    void OpenForm(FormCallback dismissed);
    void CloseForm(const std::optional<FormError>& error);
};

// The order is part of the data: the name at index i belongs to character i of the consent string.
// Adding or removing a purpose also means changing the 11 in Store and in the form's confirm
// action, and the length of LEGITIMATE_INTERESTS.
const std::vector<std::string>& UserMessagingPlatform::PurposeNames() {
    static const std::vector<std::string> names{
        "Store and/or access information on a device",
        "Use limited data to select advertising",
        "Create profiles for personalised advertising",
        "Use profiles to select personalised advertising",
        "Create profiles to personalise content",
        "Use profiles to select personalised content",
        "Measure advertising performance",
        "Measure content performance",
        "Understand audiences through statistics",
        "Develop and improve services",
        "Use limited data to select content",
    };
    return names;
}

const std::vector<std::string>& UserMessagingPlatform::AdPartnerIds() {
    static const std::vector<std::string> ids{"1301", "1423", "2898", "3234"};
    return ids;
}

UserMessagingPlatform& UserMessagingPlatform::Instance() {
    static UserMessagingPlatform instance;
    return instance;
}

UserMessagingPlatform::UserMessagingPlatform() : shared_(std::make_shared<Shared>()) {}

UserMessagingPlatform::~UserMessagingPlatform() {
    // Lets held answers go on, so their threads can finish instead of waiting for a release that
    // would never come.
    shared_->ReleaseHeld();
}

void UserMessagingPlatform::SetRegion(Region region) {
    std::lock_guard lock(shared_->mutex);
    shared_->region = region;
}

UserMessagingPlatform::Region UserMessagingPlatform::GetRegion() const {
    return shared_->CurrentRegion();
}

// Read when a form opens; one already on screen keeps the old name.
void UserMessagingPlatform::SetAppName(std::string name) {
    std::lock_guard lock(shared_->mutex);
    shared_->appName = std::move(name);
}

void UserMessagingPlatform::ScriptNextCall(Call call, CallScript script) {
    std::lock_guard lock(shared_->mutex);
    // Scripts add up: two for the same call serve its next two calls in that order.
    shared_->scripts[call].push_back(std::move(script));
}

void UserMessagingPlatform::ReleaseHeld() {
    shared_->ReleaseHeld();
}

void UserMessagingPlatform::WaitForIdle() {
    shared_->WaitForIdle();
}

// Clears the platform's memory but not the preference store, so a stored answer is found again by
// the next Update; ConsentInformation::Reset deletes that one. A form still open is destroyed
// without its dismissal being reported.
void UserMessagingPlatform::Reset() {
    WaitForIdle();
    if (engine::World::CurrentOrNull())
        if (engine::GameObject* form = shared_->form.Get()) engine::DestroyImmediate(form);
    shared_->form = {};
    shared_->onDismissed = nullptr;
    shared_->status = ConsentStatus::Unknown;
    shared_->formAvailable = false;
    shared_->privacyOptions = PrivacyOptionsRequirementStatus::Unknown;
    // Locked only from here on, because the fields above belong to the main thread and the ones
    // below are shared.
    std::lock_guard lock(shared_->mutex);
    shared_->region = Region::InsideEEA;
    shared_->scripts.clear();
    shared_->calls.clear();
    shared_->appName = "This app";
}

bool UserMessagingPlatform::IsFormShowing() const {
    return shared_->form.IsAlive();
}

// Needs a showing form; otherwise nothing is stored. The answer is stored before closing, so the
// game's dismissal callback already sees the status Obtained.
bool UserMessagingPlatform::Answer(const ConsentAnswer& answer) {
    if (!IsFormShowing()) return false;
    shared_->Store(answer);
    shared_->CloseForm(std::nullopt);
    return true;
}

std::vector<std::string> UserMessagingPlatform::Calls() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->calls;
}

// ----- the form on screen -----

void UserMessagingPlatform::Shared::OpenForm(FormCallback dismissed) {
    // Builds the form and binds its buttons. A missing template is reported as error 1 on a later
    // frame, so the caller's callback does not run inside its own call.
    engine::GameObject* object = engine::Instantiate(engine::Template::Load(FORM_TEMPLATE));
    if (!object) {
        engine::PostToMain(engine::World::Current().Poster(), [dismissed] {
            if (dismissed) dismissed(FormError{1, "The consent form could not be shown."});
        });
        return;
    }
    object->DontDestroyOnLoad();
    form = object;
    // Kept so that CloseForm reports to the world that opened the form, whichever one is current
    // by then.
    formPoster = engine::World::Current().Poster();
    onDismissed = std::move(dismissed);
    std::string app;
    {
        std::lock_guard lock(mutex);
        app = appName;
    }
    if (engine::GameObject* title = object->Find("Window/Page/Title"))
        if (auto* label = title->GetComponent<engine::UILabel>())
            label->SetText(app + " asks for your consent to use your personal data to:");

    // Position carries the meaning: indexes 0 to 10 are the purposes and 11 is the partner option.
    // The confirm action relies on this order.
    std::vector<engine::Ref<engine::UIToggle>> toggles;
    engine::GameObject* grid = object->Find("Window/Options/Grid");
    auto option = engine::Template::Load(OPTION_TEMPLATE);
    auto addOption = [&](const std::string& text) {
        // Without the grid or the option template no toggle is added, and confirming then stores a
        // refusal of everything.
        engine::GameObject* item = grid && option ? engine::Instantiate(option, grid) : nullptr;
        if (!item) return;
        if (engine::GameObject* label = item->Find("Label"))
            if (auto* l = label->GetComponent<engine::UILabel>()) l->SetText(text);
        // Added even when the item has no toggle, so that later options keep their index; such an
        // entry reads as off.
        toggles.emplace_back(item->GetComponent<engine::UIToggle>());
    };
    const auto& names = PurposeNames();
    // The label counts from 1 while the index counts from 0: the first reads "1. Store and/or
    // access information on a device".
    for (std::size_t i = 0; i < names.size(); ++i) addOption(std::to_string(i + 1) + ". " + names[i]);
    addOption("Share with our advertising partners");
    if (grid)
        if (auto* layout = grid->GetComponent<engine::UIGrid>()) layout->Reposition();

    engine::Ref<engine::GameObject> formRef(object);
    // Uses the raw pointer only while the form is being built. A button missing from the template
    // is simply left without an action.
    auto bind = [object](const char* path, std::function<void()> action) {
        if (engine::GameObject* button = object->Find(path))
            if (auto* b = button->GetComponent<engine::UIButton>())
                engine::EventDelegate::Set(b->onClick, std::move(action));
    };
    bind("Window/Page/Consent", [] { UserMessagingPlatform::Instance().Answer(ConsentAnswer::ConsentToAll()); });
    bind("Window/Page/DoNotConsent", [] { UserMessagingPlatform::Instance().Answer(ConsentAnswer::DoNotConsent()); });
    // Runs on a later click, so it goes through the reference and does nothing if the form is
    // gone. It swaps the first page for the list of options.
    bind("Window/Page/Manage", [formRef] {
        engine::GameObject* f = formRef.Get();
        if (!f) return;
        if (engine::GameObject* page = f->Find("Window/Page")) page->SetActive(false);
        if (engine::GameObject* options = f->Find("Window/Options")) options->SetActive(true);
    });
    bind("Window/Options/Confirm", [toggles] {
        // Starts from no consent at all. With only the first, third and partner toggles on, the
        // loop builds "10100000000" and sets adPartners to true.
        ConsentAnswer answer{"", false};
        for (std::size_t i = 0; i < toggles.size(); ++i) {
            bool on = toggles[i] && toggles[i]->value();
            if (i < 11)
                answer.purposeConsents += on ? '1' : '0';
            else
                answer.adPartners = on;
        }
        UserMessagingPlatform::Instance().Answer(answer);
    });
}

void UserMessagingPlatform::Shared::CloseForm(const std::optional<FormError>& error) {
    if (engine::GameObject* object = form.Get()) engine::Destroy(object);
    // Cleared at once, so IsFormShowing is false and another form may open without waiting for the
    // object to disappear.
    form = {};
    // Moved out and then emptied, since a moved-from std::function has no specified content. Each
    // dismissal callback is thus used once and cannot be mixed up with that of the next form.
    FormCallback dismissed = std::move(onDismissed);
    onDismissed = nullptr;
    // The platform reports the dismissal on a later frame.
    engine::PostToMain(formPoster, [dismissed, error] {
        if (dismissed) dismissed(error);
    });
}

// ----- the platform's calls -----

void ConsentInformation::Update(const ConsentRequestParameters& request, FormCallback onDone) {
    auto shared = UserMessagingPlatform::Instance().shared_;
    auto script = shared->Take(UserMessagingPlatform::Call::Update,
                               request.TagForUnderAgeOfConsent ? "under age" : "");
    // The script is captured by value, so the outcome is settled at the call even though it
    // arrives later. On failure the status and the form's availability stay as they were.
    shared->Deliver(shared, script, [shared, script, onDone] {
        if (script.fail) {
            if (onDone) onDone(FormError{script.errorCode, script.error});
            return;
        }
        // Comes before the callback, so the game can read the new status inside it.
        shared->Refresh();
        if (onDone) onDone(std::nullopt);
    });
}

// This getter and the two below return what the last Refresh, Store or Reset left in memory; they
// do not read the preference store.
ConsentStatus ConsentInformation::GetConsentStatus() {
    return UserMessagingPlatform::Instance().shared_->status;
}

bool ConsentInformation::IsConsentFormAvailable() {
    return UserMessagingPlatform::Instance().shared_->formAvailable;
}

PrivacyOptionsRequirementStatus ConsentInformation::GetPrivacyOptionsRequirementStatus() {
    return UserMessagingPlatform::Instance().shared_->privacyOptions;
}

// Forgets the player's answer on disk and in memory, after which an Update is needed before a form
// can be loaded. The region, the scripts and an open form are left alone.
void ConsentInformation::Reset() {
    auto& shared = UserMessagingPlatform::Instance().shared_;
    engine::PreferenceStore& store = engine::PreferenceStore::SharedDefault();
    for (const char* key :
         {"IABTCF_CmpSdkID", "IABTCF_CmpSdkVersion", "IABTCF_PolicyVersion", "IABTCF_gdprApplies",
          "IABTCF_PurposeConsents", "IABTCF_PurposeLegitimateInterests", "IABTCF_PublisherConsent",
          "IABTCF_PublisherLegitimateInterests", "IABTCF_AddtlConsent", STATUS_KEY})
        store.DeleteKey(key);
    store.Save();
    shared->status = ConsentStatus::Unknown;
    shared->formAvailable = false;
    shared->privacyOptions = PrivacyOptionsRequirementStatus::Unknown;
}

void ConsentForm::Load(std::function<void(const ConsentFormPtr&, const std::optional<FormError>&)> onLoaded) {
    auto shared = UserMessagingPlatform::Instance().shared_;
    auto script = shared->Take(UserMessagingPlatform::Call::LoadForm);
    shared->Deliver(shared, script, [shared, script, onLoaded] {
        if (!onLoaded) return;
        if (script.fail) {
            onLoaded(nullptr, FormError{script.errorCode, script.error});
        } else if (!shared->formAvailable) {
            onLoaded(nullptr, FormError{3, "No available form can be built."});
        } else {
            // Nothing is built on screen yet; the template is loaded when the form is shown.
            onLoaded(std::make_shared<ConsentForm>(), std::nullopt);
        }
    });
}

void ConsentForm::Show(FormCallback onDismissed) {
    auto shared = UserMessagingPlatform::Instance().shared_;
    // Of the script only the failure matters here: a delay or hold has no effect on showing a
    // form.
    auto script = shared->Take(UserMessagingPlatform::Call::ShowForm);
    std::optional<FormError> refusal;
    if (script.fail)
        refusal = FormError{script.errorCode, script.error};
    else if (shown)
        refusal = FormError{4, "The consent form has already been shown."};
    else if (shared->form)
        refusal = FormError{4, "Another consent form is showing."};
    // Refusals arrive through the dismissal callback too, and on a later frame like a real
    // dismissal, so the game can handle both in one place.
    if (refusal) {
        engine::PostToMain(engine::World::Current().Poster(), [onDismissed, refusal] {
            if (onDismissed) onDismissed(refusal);
        });
        return;
    }
    // Set only past the refusals, so a form turned away because another was showing can be shown
    // later.
    shown = true;
    shared->OpenForm(std::move(onDismissed));
}

// Needs no loaded form and has no limit on how often it is opened, as long as the previous form is
// closed. Before a successful Update, or outside the EEA, the requirement is not Required and the
// call ends with error 5.
void ConsentForm::ShowPrivacyOptionsForm(FormCallback onDismissed) {
    auto shared = UserMessagingPlatform::Instance().shared_;
    auto script = shared->Take(UserMessagingPlatform::Call::ShowPrivacyOptionsForm);
    std::optional<FormError> refusal;
    if (script.fail)
        refusal = FormError{script.errorCode, script.error};
    else if (shared->privacyOptions != PrivacyOptionsRequirementStatus::Required)
        refusal = FormError{5, "The privacy options form is not required."};
    else if (shared->form)
        refusal = FormError{4, "Another consent form is showing."};
    if (refusal) {
        engine::PostToMain(engine::World::Current().Poster(), [onDismissed, refusal] {
            if (onDismissed) onDismissed(refusal);
        });
        return;
    }
    shared->OpenForm(std::move(onDismissed));
}

}  // namespace services
