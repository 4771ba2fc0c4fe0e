#include "round_ui/BallsView.h"

#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"

BallData BallsView::CallNextNumber(std::uint8_t currentNumber) {
    if (calledCount < static_cast<int>(called.size())) called[calledCount++] = currentNumber;
    BallData ball = BallData::GetBallData(currentNumber);
    if (auto* label = lastBallLabel.Get()) label->SetText(ball.Name + ball.Number);
    return ball;
}

void BallsView::Reflect(engine::Fields& f) {
    f.Ref("lastBallLabel", lastBallLabel);
}
