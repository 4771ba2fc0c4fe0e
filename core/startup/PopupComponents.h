#pragma once

// Registers the component kinds of every subsystem's popups, their views and the character provider,
// so templates can name them, and connects ui's popups to the features they ask (the menu's Facebook,
// round, restore and invitation, the profile's Facebook, the support mails' statistic). Called once at
// start-up (and by tests) before any popup template is made.
void RegisterPopupComponents();
