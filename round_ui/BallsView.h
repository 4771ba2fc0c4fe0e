#pragma once

#include <array>
#include <cstdint>

#include "engine/GameObject.h"
#include "round_ui/IBallsView.h"

namespace engine {
class Fields;
class UILabel;
}  // namespace engine

// The called-ball strip of the round screen: the last called ball and the count so far.
class BallsView : public engine::Component, public IBallsView {
public:
    engine::Ref<engine::UILabel> lastBallLabel;

    void UpdateView() override {}
    BallData CallNextNumber(std::uint8_t currentNumber) override;
    void Show() override { gameObject().SetActive(true); }
    void Hide() override { gameObject().SetActive(false); }

    // The numbers called since the strip was last shown, in call order.
    int CalledCount() const { return calledCount; }
    std::uint8_t CalledAt(int index) const { return called[static_cast<std::size_t>(index)]; }
    std::uint8_t LastNumber() const { return calledCount > 0 ? called[calledCount - 1] : 0; }

    void Reflect(engine::Fields& f);

protected:
    void OnEnable() override { calledCount = 0; }

private:
    std::array<std::uint8_t, 75> called{};
    int calledCount = 0;
};
