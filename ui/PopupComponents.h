#pragma once

// Registers the component kinds of the popups, their views and the character provider, so templates
// can name them. Called once at start-up (and by tests) before any popup template is made.
void RegisterPopupComponents();
