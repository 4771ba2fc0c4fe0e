#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ApplicationModes.h"
#include "core/JSONDataSerializer.h"
#include "core/config/ApplicationConfig.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "services/analytics/BugsnagClient.h"

class BugSnagAnalytic;
class ITimeProvider;

// Counts the application freezes (ANRs) the crash reporter finds over the life of the installation,
// reports each new one as "ANR", and after every configured number of them switches ads off for the
// configured number of days. Ads ask CanShowAd before loading or showing and follow AdStatusChanged.
// One per run, made when the game starts; main thread only.
class AnrManager {
public:
    static constexpr const char* PERSISTENCE_KEY = "ANR_DATA";

    // One frame of a stored freeze's stack.
    struct Stackframe {
        std::optional<std::string> FrameAddress;
        std::optional<bool> IsLr;
        std::optional<bool> IsPc;
        std::optional<std::string> MachoFile;
        std::optional<std::string> MachoLoadAddress;
        std::optional<std::string> MachoUuid;
        std::optional<std::string> MachoVmAddress;
        std::optional<std::string> Method;
        std::optional<std::string> SymbolAddress;
        std::optional<std::string> File;
        std::optional<bool> InProject;
        std::optional<std::int32_t> LineNumber;

        Stackframe() = default;
        // The reporter's frame; its empty texts are absent.
        explicit Stackframe(const services::BugsnagStackframe& frame);
        friend bool operator==(const Stackframe&, const Stackframe&) = default;
    };

    // The record kept under "ANR_DATA".
    struct AnrData {
        std::int32_t AnrsCount = 0;
        std::int64_t PeriodWithoutAdStartTime = 0;
        std::optional<std::string> LastAnrErrorMessage;
        std::optional<std::vector<Stackframe>> LastAnrStacktrace;
    };

    // Loads the record, sets CanShowAd from it and the settings, and listens to the reporter. A run
    // that starts inside a pause runs the routine that ends it.
    AnrManager(BugSnagAnalytic* bugSnagAnalytic, ITimeProvider& timeProvider, engine::Component* contextBehaviour,
               ANRConfig config, ApplicationMode applicationMode);
    ~AnrManager();
    AnrManager(const AnrManager&) = delete;
    AnrManager& operator=(const AnrManager&) = delete;

    // Raised after every change of CanShowAd, with the new value readable.
    engine::Event<> AdStatusChanged;

    // False while an ad pause runs. A pause whose time is up ends here too, should its routine not
    // have run (its host gone or inactive).
    bool CanShowAd();
    bool WasAnr() const { return wasAnr; }
    const AnrData& Data() const { return anrData; }
    // Takes new settings (after each refresh of the tag configuration).
    void UpdateConfig(ANRConfig config);
    // The handler of the reporter's error reports.
    void OnErrorRegistered(const services::BugsnagEvent& event);

private:
    std::int64_t RemainingPause();
    std::int64_t PauseLength() const;
    void SetFlag();
    void SetCanShowAd(bool value);
    void StartPauseRoutine();
    void StopPauseRoutine();
    engine::Routine PauseRoutine();
    bool IsRepeat(const services::BugsnagError& error) const;
    void Save();
    void Report(bool wasCanShowAd, const services::BugsnagEvent& event);

    ITimeProvider& timeProvider;
    AnrData anrData;
    engine::Ref<engine::Component> contextBehaviour;
    ANRConfig anrConfig;
    ApplicationMode applicationMode;
    bool canShowAd = false;
    engine::RoutineHandle pauseRoutine;
    bool wasAnr = false;
    engine::Subscription errorRegistered;
};

BINGO_JSON_RECORD(AnrManager::Stackframe, FrameAddress, IsLr, IsPc, MachoFile, MachoLoadAddress, MachoUuid,
                  MachoVmAddress, Method, SymbolAddress, File, InProject, LineNumber)
BINGO_JSON_RECORD(AnrManager::AnrData, AnrsCount, PeriodWithoutAdStartTime, LastAnrErrorMessage, LastAnrStacktrace)
