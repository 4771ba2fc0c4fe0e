#pragma once

// Gives the base what it needs from the subsystems above it: the scenes manager the content bundles'
// steps and holds, the round controller's start, the gift shop's hand-over and the retry message; the
// mails the device's, the player's and the backend's facts. Registered by the start scene's set-up (and
// by the test programs); a second call does the same again.
void RegisterBaseHooks();
