#pragma once

// The developer panel's and test scenes' component kinds.
void RegisterDevtoolsComponents();
