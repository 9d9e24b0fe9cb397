#pragma once
// SpinButton: an up-down control in place of the Windows one: two arrow
// buttons that step a position within a range, tell their owner of each step
// before it is taken, and, bound to a buddy edit with integer display, write
// the new position into it.
//
// The range runs from lower to upper, and the upper arrow steps towards upper:
// in the default range (lower 100, upper 0) the upper arrow gives a step of -1.
// A step beyond the range is still announced, but leaves the position.

#include "Dantrel/DantrelExport.h"

#include <QWidget>
#include <functional>
#include <utility>

class QLineEdit;
class QToolButton;

class DANTREL_API SpinButton : public QWidget
{
public:
    // Called before each step with the position and the step (+1 or -1 in
    // position terms); false cancels the step.
    using DeltaPosHandler = std::function<bool(int position, int delta)>;
    // Called after a step that was taken (also when the position stayed).
    using StepHandler = std::function<void()>;

    explicit SpinButton(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    std::pair<int, int> GetRange() const { return {m_lower, m_upper}; }
    // Kept within the range; written into an integer buddy.
    void SetPos(int position);
    int GetPos() const { return m_position; }

    // With integer display the buddy shows the position, and a buddy text that
    // is a whole number is the position a step starts from.
    void SetBuddy(QLineEdit* buddy, bool integerDisplay);
    QLineEdit* GetBuddy() const { return m_buddy; }

    void SetDeltaPosHandler(DeltaPosHandler handler) { m_onDeltaPos = std::move(handler); }
    void SetStepHandler(StepHandler handler) { m_onStep = std::move(handler); }

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

private:
    // One click of an arrow: towards upper for the upper arrow.
    void Step(bool towardsUpper);
    int Clamp(int position) const;

    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QLineEdit* m_buddy = nullptr;
    bool m_integerDisplay = false;
    int m_lower = 100;
    int m_upper = 0;
    int m_position = 0;
    DeltaPosHandler m_onDeltaPos;
    StepHandler m_onStep;
};
