/*
 * Steps an integer through a range that may run either way and can mirror it in a line edit. Both
 * arrows end in Step, which takes up typed text, asks the delta handler, moves through SetPos and
 * then calls the step handler.
 */
#include "Dantrel/SpinButton.h"

#include "Platform/Text/KyText.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

SpinButton::SpinButton(QWidget* parent) : QWidget(parent)
{
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("Up"));
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("Down"));
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        // A held arrow repeats its click, and each repeat is a full Step with both handlers.
        // Without focus on the arrows, the keyboard stays with the edit.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        button->setFixedWidth(16);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(true); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(false); });
}

void SpinButton::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    m_position = Clamp(m_position);
}

int SpinButton::Clamp(int position) const
{
    // std::clamp needs its lower bound first, and the default range runs from 100 down to 0.
    return std::clamp(position, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
}

void SpinButton::SetPos(int position)
{
    m_position = Clamp(position);
    if (m_buddy && m_integerDisplay)
        m_buddy->setText(QString::number(m_position));
}

void SpinButton::SetBuddy(QLineEdit* buddy, bool integerDisplay)
{
    m_buddy = buddy;
    m_integerDisplay = integerDisplay;
}

void SpinButton::Step(bool towardsUpper)
{
    if (m_buddy && m_integerDisplay) {
        // The buddy's text is the position when it is a whole number.
        if (const auto typed = KyText::ParseInteger(m_buddy->text().toStdWString());
            typed && *typed >= INT_MIN && *typed <= INT_MAX)
            m_position = Clamp(static_cast<int>(*typed));
    }
    // For the range 100 to 0 the upper arrow gives -1 and the lower one +1; for 0 to 100 the signs
    // swap.
    const int delta = (m_upper >= m_lower) == towardsUpper ? 1 : -1;
    if (m_onDeltaPos && !m_onDeltaPos(m_position, delta))
        return;
    // The wider type keeps a step up from INT_MAX from overflowing.
    const long long next = static_cast<long long>(m_position) + delta;
    const bool inRange = next >= std::min(m_lower, m_upper) && next <= std::max(m_lower, m_upper);
    SetPos(inRange ? static_cast<int>(next) : m_position);
    if (m_onStep)
        m_onStep();
}
