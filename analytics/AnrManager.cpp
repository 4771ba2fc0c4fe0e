/*
 * Keeps a persistent record of freezes and derives from it whether ads may show. An error event
 * enters through OnErrorRegistered, which drops repeats, updates the count, may start a pause, and
 * then saves and reports. The pause is stored as a start time and its length comes from the
 * current settings, so RemainingPause can be worked out again after a restart or a settings
 * change. A coroutine on the host component ends the pause on time, and CanShowAd does the same on
 * demand. Changes of the flag pass through SetCanShowAd, which raises the event.
 */
#include "analytics/AnrManager.h"

#include <algorithm>
#include <cstdlib>

#include "analytics/Analytic.h"
#include "analytics/AnalyticEventsHelper.h"
#include "analytics/BugSnagAnalytic.h"
#include "backend/ITimeProvider.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "engine/Application.h"
#include "engine/runtime/Convert.h"

namespace {

// Gives the reporter's empty texts the same form as fields missing from the stored record, so that
// frames from both sides can be compared.
std::optional<std::string> Present(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// Bytes to megabytes: whole kilobytes first, then a fraction.
float Megabytes(const std::optional<std::int64_t>& bytes) {
    // The integer division drops the odd bytes: 1,573,000 bytes are 1536 whole kilobytes, giving
    // 1.5. An unknown size counts as 0.
    return bytes ? static_cast<float>(*bytes / 1024) / 1024.0f : 0.0f;
}

}  // namespace

AnrManager::Stackframe::Stackframe(const services::BugsnagStackframe& frame)
    : FrameAddress(Present(frame.FrameAddress)),
      IsLr(frame.IsLr),
      IsPc(frame.IsPc),
      MachoFile(Present(frame.MachoFile)),
      MachoLoadAddress(Present(frame.MachoLoadAddress)),
      MachoUuid(Present(frame.MachoUuid)),
      MachoVmAddress(Present(frame.MachoVmAddress)),
      Method(Present(frame.Method)),
      SymbolAddress(Present(frame.SymbolAddress)),
      File(Present(frame.File)),
      InProject(frame.InProject),
      LineNumber(frame.LineNumber) {}

AnrManager::AnrManager(BugSnagAnalytic* bugSnagAnalytic, ITimeProvider& timeProvider,
                       engine::Component* contextBehaviour, ANRConfig config, ApplicationMode applicationMode)
    : timeProvider(timeProvider), contextBehaviour(contextBehaviour), anrConfig(config),
      applicationMode(applicationMode) {
    // An empty text means nothing is stored yet, and the default record stands: count 0, start
    // time 0.
    std::string stored = PersistenceManager::GetString(PERSISTENCE_KEY, "");
    if (!stored.empty()) {
        try {
            anrData = JSONDataSerializer::FromJson<AnrData>(stored);
        } catch (...) {
            // Parsing failed, so counting starts afresh; the failure is reported and construction
            // goes on.
            anrData = AnrData{};
            Analytic::SendError("error_read_anr_data", std::current_exception());
        }
    }
    // The flag begins as false, so this raises AdStatusChanged if ads may show, before outside
    // code could have subscribed.
    SetFlag();
    // Otherwise ads would stay off for the whole run after the pause has ended.
    if (!canShowAd) StartPauseRoutine();
    if (bugSnagAnalytic)
        errorRegistered = bugSnagAnalytic->ErrorRegistered.Add(
            [this](const services::BugsnagEvent& event) { OnErrorRegistered(event); });
}

// The routine resumes into this object, so it has to be stopped before the object goes.
AnrManager::~AnrManager() { StopPauseRoutine(); }

std::int64_t AnrManager::PauseLength() const {
    // In seconds: 1 day gives 86,400. A negative setting is raised to 0, which means no pause.
    float seconds = anrConfig.AdTimeoutDays * 24.0f * 60.0f * 60.0f;
    return std::max<std::int64_t>(0, engine::CastToInt64(seconds));
}

// Seconds left, zero or negative once the pause is over. With a start at 1,000, a length of 86,400
// and the time at 50,000, 37,400 remain.
std::int64_t AnrManager::RemainingPause() {
    std::int64_t now = timeProvider.GetUtcTime();
    // A pause that starts in the future (the clock was set back) starts now instead, so it never
    // lasts longer than its length from here.
    if (anrData.PeriodWithoutAdStartTime > now) anrData.PeriodWithoutAdStartTime = now;
    return engine::UncheckedSubtract(engine::UncheckedAdd(anrData.PeriodWithoutAdStartTime, PauseLength()), now);
}

bool AnrManager::CanShowAd() {
    // Asks the clock only while ads are off, and raises AdStatusChanged before returning if the
    // pause has run out.
    if (!canShowAd && RemainingPause() <= 0) SetCanShowAd(true);
    return canShowAd;
}

void AnrManager::SetCanShowAd(bool value) {
    // An unchanged value raises no event, so handlers run on real changes alone.
    if (value == canShowAd) return;
    // Written before the event, so a handler that calls CanShowAd reads the new value and doesn't
    // raise the event again.
    canShowAd = value;
    AdStatusChanged.InvokeIsolated([](std::exception_ptr error) {
        Logger::LogError("Error in AdStatusChanged handler " + ExceptionText(error), LoggerGroups::AD_PLUGINS);
    });
}

// With the feature switched off ads are allowed whatever the record says; the stored start time
// stays and counts again if the feature returns.
void AnrManager::SetFlag() { SetCanShowAd(!anrConfig.StopAdFeatureEnabled || RemainingPause() <= 0); }

void AnrManager::UpdateConfig(ANRConfig config) {
    anrConfig = config;
    SetFlag();
    // A running routine may be sleeping for the old length, so it is stopped and, if the pause
    // still holds, started again with the new one.
    StopPauseRoutine();
    if (!canShowAd) StartPauseRoutine();
}

void AnrManager::StartPauseRoutine() {
    engine::Component* host = contextBehaviour.Get();
    if (!host || !host->gameObject().activeInHierarchy()) return;  // CanShowAd still ends the pause
    pauseRoutine = host->StartCoroutine(PauseRoutine());
}

void AnrManager::StopPauseRoutine() {
    if (!pauseRoutine) return;
    // The host may already be gone; the handle is cleared either way.
    if (engine::Component* host = contextBehaviour.Get()) host->StopCoroutine(pauseRoutine);
    pauseRoutine = {};
}

engine::Routine AnrManager::PauseRoutine() {
    // Works out the remainder again after each wait, so a start time moved forward by another
    // freeze, or a clock set back, prolongs the routine instead of ending the pause early.
    for (std::int64_t remaining = RemainingPause(); remaining > 0; remaining = RemainingPause())
        co_await engine::WaitForSecondsRealtime{static_cast<float>(remaining)};
    SetCanShowAd(true);
}

bool AnrManager::IsRepeat(const services::BugsnagError& error) const {
    // Compares with the last recorded freeze alone, so an older one that comes back after a
    // different one counts as new.
    if (Present(error.ErrorMessage) != anrData.LastAnrErrorMessage) return false;
    // Without a stack to compare, the equal message decides.
    if (error.Stacktrace.empty()) return true;
    if (!anrData.LastAnrStacktrace || anrData.LastAnrStacktrace->size() != error.Stacktrace.size()) return false;
    // Frames must match in order and in each stored field; one differing address makes the error a
    // new freeze.
    for (std::size_t i = 0; i < error.Stacktrace.size(); ++i)
        if (!(Stackframe(error.Stacktrace[i]) == (*anrData.LastAnrStacktrace)[i])) return false;
    return true;
}

void AnrManager::OnErrorRegistered(const services::BugsnagEvent& event) {
    std::int32_t count = anrData.AnrsCount;
    const services::BugsnagError* last = nullptr;
    for (const auto& error : event.Errors) {
        // The record isn't updated inside this loop, so the errors of one event are compared with
        // the freeze recorded before it.
        if (error.ErrorClass != "ANR" || IsRepeat(error)) continue;
        ++count;
        last = &error;
    }
    if (count <= anrData.AnrsCount || !last) return;

    // Taken before a pause can start, so Report can tell a pause begun by this freeze from one
    // already running.
    bool wasCanShowAd = canShowAd;
    wasAnr = true;
    anrData.AnrsCount = count;
    // 0 switches the pause off; a negative count acts as its absolute value.
    std::int64_t every = std::llabs(static_cast<long long>(anrConfig.ANRsToStopAdCount));
    // With a setting of 3, counts 3, 6 and 9 start a pause; 4 and 5 don't.
    if (every != 0 && count % every == 0) {
        // Moved even when ads are already off, which extends the running pause from now; its
        // routine picks this up when it next works out the remainder.
        anrData.PeriodWithoutAdStartTime = timeProvider.GetUtcTime();
        if (canShowAd && anrConfig.StopAdFeatureEnabled) {
            SetCanShowAd(false);
            StopPauseRoutine();
            StartPauseRoutine();
        }
    }
    std::vector<Stackframe> frames;
    for (const auto& frame : last->Stacktrace) frames.emplace_back(frame);
    anrData.LastAnrStacktrace = std::move(frames);
    anrData.LastAnrErrorMessage = last->ErrorMessage;
    // Stored before the report is sent, so the new count doesn't depend on the reporting
    // succeeding.
    Save();
    Report(wasCanShowAd, event);
}

void AnrManager::Save() {
    try {
        PersistenceManager::SetString(PERSISTENCE_KEY, JSONDataSerializer::ToJson(anrData));
        PersistenceManager::Save();
    } catch (...) {
        Analytic::SendError("error_write_anr_data", std::current_exception());
    }
}

void AnrManager::Report(bool wasCanShowAd, const services::BugsnagEvent& event) {
    std::string gameMode;
    try {
        // A mode without a name leaves the text empty and the report still goes out.
        gameMode = AnalyticItem::GetGameModeValue(applicationMode);
    } catch (const std::exception&) {
    }
    const auto& device = event.Device;
    Analytic::SendEvent("ANR", AnalyticParameters{
                                   {"anrs_count", std::int64_t{anrData.AnrsCount}},
                                   {"anr_stopped_ad", wasCanShowAd && !canShowAd},
                                   {"ad_was_stopped_before", !wasCanShowAd},
                                   {"error_message", anrData.LastAnrErrorMessage.value_or("")},
                                   {"free_disk", static_cast<double>(Megabytes(device.FreeDisk))},
                                   {"free_memory", static_cast<double>(Megabytes(device.FreeMemory))},
                                   {"total_memory", static_cast<double>(Megabytes(device.TotalMemory))},
                                   {"os_name", device.OsName},
                                   {"os_version", device.OsVersion},
                                   {"model_number", device.Model},
                                   {"manufacturer", device.Manufacturer},
                                   {"is_low_ram_device", engine::SystemInfo::State().isLowRamDevice},
                                   {"game_mode", gameMode},
                               });
    Analytic::FlushEvents();
}
