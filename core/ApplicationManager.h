#pragma once

#include "core/ApplicationModes.h"
#include "core/Singleton.h"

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

private:
    ApplicationMode mode = ApplicationMode::Full;
    bool canPauseGame = true;
};
