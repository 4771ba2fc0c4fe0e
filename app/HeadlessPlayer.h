#pragma once

#include "engine/GameObject.h"

// Stands in for the player of a run without a screen: each launch question on top of the popups
// (age, privacy policy, notifications, download consent, and the login's "Log In / Play as Guest")
// is answered as a consenting player without Facebook would, once it has appeared. Nothing else is
// touched.
class HeadlessPlayer : public engine::Component {
protected:
    void Update() override;
};
