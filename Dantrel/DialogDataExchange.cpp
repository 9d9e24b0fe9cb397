/*
 * Turns a double into edit text and typed text back into a checked double, with one shared path
 * for refusals.
 */
#include "Dantrel/DialogDataExchange.h"

#include "Dantrel/DantrelResource.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <cmath>

namespace DialogDataExchange {

QString DoubleText(double value)
{
    // The g format drops trailing zeros: 0.5 gives "0.5" and 1e20 gives "1e+20".
    return QString::fromStdString(KyText::Format("%.15g", value));
}

std::optional<double> TakeDouble(QWidget* dialog, QLineEdit* edit, double lowest, double highest)
{
    const auto value = KyText::ParseDouble(edit->text().toStdWString());
    std::wstring refusal;
    // Tested before the range, because NaN compares false with both bounds and would pass as
    // within them.
    if (!value || !std::isfinite(*value))
        refusal = DantrelResource::Text(L"afx.parseReal").toStdWString();
    else if (*value < lowest || *value > highest)
        refusal = DantrelResource::Text(L"afx.parseRealRange").arg(DoubleText(lowest), DoubleText(highest)).toStdWString();
    if (refusal.empty())
        return value;
    KyUi::ShowMessageBox(dialog, refusal, QCoreApplication::applicationName().toStdWString(),
                         KyUi::MB_OK | KyUi::MB_ICONEXCLAMATION);
    edit->setFocus();
    // With everything selected, the next typing replaces the refused text.
    edit->selectAll();
    return std::nullopt;
}

} // namespace DialogDataExchange
