#pragma once
// A small analysis program of the kind the engine's programs are, built only
// from the shared program pieces: its default name and fields in the program
// archive, the six report options and the per-view animation steps; and the
// two smaller report-option forms. Plus answering the folder chooser.

#include "Engine/Program/EngineProgramAnimateSteps.h"
#include "Engine/Program/EngineProgramArchive.h"
#include "Engine/Program/EngineProgramBaseGroupNode.h"
#include "Engine/Program/EngineProgramReportFlags.h"
#include "Engine/Program/EngineProgramReportFlagsAtKey.h"
#include "Engine/Report/EngineProgramReportOptions.h"

#include <boost/serialization/version.hpp>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KyTest {

// Groups and a shape, class version 1, like the manual count; a read that
// finds no group is refused by the program's own check.
class TestProgram : public CEngineProgramReportOptions, public CEngineProgramAnimateSteps
{
public:
    static constexpr const wchar_t* kDefaultName = L"TestProgram";

    TestProgram() { DefaultProperty(); }
    virtual ~TestProgram() = default;

    void DefaultProperty()
    {
        groups = {CEngineProgramBaseGroupNode(L"Default", L"at least one group", 255, 0.0, 0.0)};
        shape = 0;
    }
    int WriteProperty(const wchar_t* name) const { return EngineProgramArchive::Write(name, kDefaultName, *this); }
    int ReadProperty(const wchar_t* name)
    {
        return EngineProgramArchive::Read(name, kDefaultName, *this,
                                          [](const TestProgram& read) { return !read.groups.empty(); });
    }

    bool IsDefault() const
    {
        return groups.size() == 1 && groups[0].GetName() == L"Default" && groups[0].GetColor() == 255 && shape == 0;
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        if (version < 1)
            return;
        KyArchive::SerializeArray(ar, groups);
        ar & shape;
    }

    std::vector<CEngineProgramBaseGroupNode> groups;
    int shape = 0;
};

// The manual count's three options under a key.
class TestCount : public CEngineProgramReportFlags
{
};

// The line profile's three options under the key it was made with.
class TestProfile : public CEngineProgramReportFlagsAtKey
{
public:
    explicit TestProfile(const std::wstring& key) : CEngineProgramReportFlagsAtKey(key) {}
};

// What the folder (or file) chooser showed when it was answered.
struct ChooserSeen
{
    bool shown = false;
    bool onGuiThread = false;
    bool hasParent = true;
    bool nonNative = false;
    bool foldersOnly = false;
    QString title;
    QString startFolder;
    bool forSaving = false;
    bool confirmsOverwrite = false;
    QString defaultSuffix;
    QStringList nameFilters;
};

// Answers the next folder chooser that opens: with the folder, or cancels it
// for an empty one. Looks every 20 ms for at most 10 s, and cancels a chooser
// it could not answer by then, so no test waits on it for ever.
inline std::shared_ptr<ChooserSeen> AnswerFolderChooser(const QString& folder)
{
    auto seen = std::make_shared<ChooserSeen>();
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    auto attempts = std::make_shared<int>(500);
    // The chooser this answer belongs to; a later one is left to its own answer.
    auto answered = std::make_shared<QPointer<QFileDialog>>();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, attempts, answered, folder] {
        --*attempts;
        if (!seen->shown)
            *answered = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QFileDialog* dialog = answered->data();
        if (dialog && dialog->isVisible()) {
            if (!seen->shown) {
                seen->shown = true;
                seen->onGuiThread = dialog->thread() == QCoreApplication::instance()->thread();
                seen->hasParent = dialog->parentWidget() != nullptr;
                seen->nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
                seen->foldersOnly =
                    dialog->fileMode() == QFileDialog::Directory && dialog->testOption(QFileDialog::ShowDirsOnly);
                seen->title = dialog->windowTitle();
                seen->startFolder = dialog->directory().absolutePath();
                seen->forSaving = dialog->acceptMode() == QFileDialog::AcceptSave;
                seen->confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
                seen->defaultSuffix = dialog->defaultSuffix();
                seen->nameFilters = dialog->nameFilters();
            }
            if (folder.isEmpty() || *attempts <= 0) {
                dialog->reject();
                return;
            }
            // Typed into the name box, as a user would; a chooser still settling
            // may refuse it, so it is answered again until it has closed.
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(folder);
            else
                dialog->selectFile(folder);
            static_cast<QDialog*>(dialog)->accept();
            return;
        }
        if (seen->shown || *attempts <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return seen;
}

// The same for a file chooser: answers with the file, or cancels for an empty name.
inline std::shared_ptr<ChooserSeen> AnswerFileChooser(const QString& file)
{
    return AnswerFolderChooser(file);
}

} // namespace KyTest

BOOST_CLASS_VERSION(KyTest::TestProgram, 1)
