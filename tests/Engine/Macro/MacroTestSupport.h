#pragma once
// Helpers of the macro tests: the macro folder of the test's application
// data, steps and records with every field filled, a field-by-field
// comparison (operator== of steps compares three fields only), and macro
// files written into the folder.

#include "Engine/Macro/EngineMeasureMacroRecord.h"
#include "Engine/Macro/EngineMeasureMacroStep.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Engine/EngineSettingsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace MacroTest {

inline std::filesystem::path MacroFolder()
{
    KyTest::UseTemporaryAppData();
    return KyFolders::ToPath(CEngineMeasureMacroRecord::GetMacroFolder());
}

inline CEngineMeasureMacroStep FilledStep(int method, int seed)
{
    CEngineMeasureMacroStep step;
    step.SetMethod(method);
    step.SetObjectType(1001 + seed);
    step.SetInputType(100 + seed);
    step.GetPointsPtr()->Add(CKyPoint3D(1.25 * seed, -2.5, 0.1));
    step.GetPointsPtr()->Add(CKyPoint3D(3, 4e-7, 5e10));
    CEngineMeasureCombineOption option;
    option.SetType(10003);
    option.SetOption(2);
    option.SetObjectsTypeCombine(3);
    option.GetPointArray()->Add(CKyPoint3D(7, 8, 9));
    option.SetDoubleValue(0.1 * seed);
    step.SetCombineOption(option);
    step.GetSourceIDsPtr()->push_back(L"source " + std::to_wstring(seed));
    step.GetMatchObjectsPtr()->resize(2);
    step.SetReferenceUse(1, 1);
    step.SetReferenceValue(1, 12.5);
    step.SetJudgLowerUse(4, 1);
    step.SetJudgUpperUse(4, 0);
    step.SetJudgLowerProperty(4, -1.0 / 3.0);
    step.SetJudgUpperProperty(4, 2.0);
    step.SetJudgUpperProperty(13, 1e300);
    return step;
}

inline CEngineMeasureMacroRecord FilledRecord(int steps = 3)
{
    CEngineMeasureMacroRecord record;
    record.NewFileName();
    record.SetName(L"측정 macro \"one\"");
    record.SetDescription(L"two words\r\nand a line");
    for (int i = 0; i < steps; ++i)
        record.GetStepsPtr()->push_back(FilledStep(i % 4, i));
    return record;
}

// Every stored field; match objects by ID only, since nothing else is stored.
inline void ExpectSameStored(const CEngineMeasureMacroRecord& actual, const CEngineMeasureMacroRecord& expected)
{
    EXPECT_TRUE(actual == expected);
    ASSERT_EQ(actual.GetStepsPtr()->size(), expected.GetStepsPtr()->size());
    for (std::size_t i = 0; i < actual.GetStepsPtr()->size(); ++i) {
        const CEngineMeasureMacroStep& a = (*actual.GetStepsPtr())[i];
        const CEngineMeasureMacroStep& e = (*expected.GetStepsPtr())[i];
        ASSERT_EQ(a.GetPointsPtr()->GetCount(), e.GetPointsPtr()->GetCount());
        for (int p = 0; p < a.GetPointsPtr()->GetCount(); ++p) {
            EXPECT_EQ(a.GetPointsPtr()->GetAt(p).x, e.GetPointsPtr()->GetAt(p).x);
            EXPECT_EQ(a.GetPointsPtr()->GetAt(p).y, e.GetPointsPtr()->GetAt(p).y);
            EXPECT_EQ(a.GetPointsPtr()->GetAt(p).z, e.GetPointsPtr()->GetAt(p).z);
        }
        EXPECT_TRUE(a.GetCombineOption() == e.GetCombineOption());
        EXPECT_EQ(*a.GetSourceIDsPtr(), *e.GetSourceIDsPtr());
        ASSERT_EQ(a.GetMatchObjectsPtr()->size(), e.GetMatchObjectsPtr()->size());
        for (std::size_t m = 0; m < a.GetMatchObjectsPtr()->size(); ++m)
            EXPECT_EQ((*a.GetMatchObjectsPtr())[m].GetID(), (*e.GetMatchObjectsPtr())[m].GetID());
        for (int type : {1, 4, 13, 99}) {
            EXPECT_EQ(a.GetReferenceUse(type), e.GetReferenceUse(type));
            EXPECT_EQ(a.GetReferenceValue(type), e.GetReferenceValue(type));
            EXPECT_EQ(a.GetJudgLowerUse(type), e.GetJudgLowerUse(type));
            EXPECT_EQ(a.GetJudgUpperUse(type), e.GetJudgUpperUse(type));
            EXPECT_EQ(a.GetJudgLowerProperty(type), e.GetJudgLowerProperty(type));
            EXPECT_EQ(a.GetJudgUpperProperty(type), e.GetJudgUpperProperty(type));
        }
    }
}

// Writes the record into the macro folder under its own file name.
inline std::wstring Stored(CEngineMeasureMacroRecord record, const std::wstring& name)
{
    record.NewFileName();
    record.SetName(name);
    EXPECT_EQ(record.WriteProperty(record.GetFileName().c_str()), 1);
    return record.GetFileName();
}

} // namespace MacroTest

#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace MacroTest {

// While the timer lives, the dialogs of type D that become the active modal
// window get the actions in turn, each dialog once; a dialog beyond the
// actions is left alone (and fails its test by timing out).
template <class D>
[[nodiscard]] std::unique_ptr<QTimer> Answer(std::vector<std::function<void(D&)>> actions)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                     [actions, next = std::size_t{0}, handled = QPointer<QWidget>()]() mutable {
                         auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
                         if (dialog && dialog != handled && next < actions.size()) {
                             handled = dialog;
                             actions[next++](*dialog);
                         }
                     });
    timer->start();
    return timer;
}

template <class D>
[[nodiscard]] std::unique_ptr<QTimer> Answer(std::function<void(D&)> action)
{
    return Answer<D>(std::vector<std::function<void(D&)>>{std::move(action)});
}

template <class T>
T* Child(QWidget& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Selects exactly these rows.
inline void SelectRows(QTableWidget* grid, const std::vector<int>& rows)
{
    grid->clearSelection();
    for (int row : rows)
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The name and description of every row, and its key.
struct Row
{
    std::wstring name;
    std::wstring description;
    std::wstring key;
    bool operator==(const Row&) const = default;
};

inline std::vector<Row> RowsOf(const QTableWidget* grid)
{
    std::vector<Row> rows;
    for (int row = 0; row < grid->rowCount(); ++row)
        rows.push_back({grid->item(row, 0)->text().toStdWString(), grid->item(row, 1)->text().toStdWString(),
                        grid->item(row, 0)->data(Qt::UserRole).toString().toStdWString()});
    return rows;
}

} // namespace MacroTest
