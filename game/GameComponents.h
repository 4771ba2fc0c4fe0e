#pragma once

// Registers the component kinds of the round's cards, aids and exotic games for templates. Called with
// the popups' and round screen's registration.
void RegisterGameComponents();
