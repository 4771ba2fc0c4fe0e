#pragma once

// Registers the component kinds of the shared screen parts (the top bar, lists, paging, layout and
// animation helpers), so templates can name them. Called once at start-up (and by tests) before
// any screen template is made.
void RegisterUIComponents();
