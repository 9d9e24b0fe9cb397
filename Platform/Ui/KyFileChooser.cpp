#include "Platform/Ui/KyFileChooser.h"

#include <QFileDialog>

namespace KyUi {

std::optional<std::wstring> RunFileChooser(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    return chosen.front().toStdWString();
}

} // namespace KyUi
