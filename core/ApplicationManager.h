#pragma once

#include "core/ApplicationModes.h"
#include "core/Singleton.h"
#include "engine/Routine.h"

// The root of the running game. This first cut keeps the application-wide state that a round reads
// and changes: the application mode and whether the game may be interrupted now; the start-up
// sequence joins it with the application's launch.
class ApplicationManager : public Singleton<ApplicationManager> {
public:
    ApplicationMode Mode() const { return mode; }
    void SetMode(ApplicationMode value) { mode = value; }

    // False while a round is played. Setting it is passed on to the backend, which holds player
    // updates back while the game may not pause.
    bool CanPauseGame() const { return canPauseGame; }
    void SetCanPauseGame(bool value);

    // The game quits 0.1 s of real time later (the popup that asked has time to hide).
    void QuitWithDelay();

private:
    static engine::Routine QuitAfterDelay();

    ApplicationMode mode = ApplicationMode::Full;
    bool canPauseGame = true;
};
