#pragma once

// Registers the component kinds of the popups framework and of ui's own popups and views (the
// character provider too), so templates can name them. Each subsystem registers its own popups' kinds;
// RegisterPopupComponents() (core/startup/PopupComponents.h) calls every one of them.
void RegisterUiPopupComponents();
