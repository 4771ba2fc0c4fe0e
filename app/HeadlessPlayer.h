#pragma once

#include "engine/GameObject.h"

// Stands in for the player of a run without a screen: each launch question on top of the popups
// (age, privacy policy, notifications, download consent) is answered as a consenting player would,
// once it has appeared. Nothing else is touched.
class HeadlessPlayer : public engine::Component {
protected:
    void Update() override;
};
