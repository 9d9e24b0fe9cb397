// The macro manager: recording, saving, loading and replay, with the edge
// cases of its state, and a host's whole record and replay of measured and
// constructed objects.

#include "Engine/Macro/EngineMeasureMacroManager.h"

#include "Engine/Macro/EngineMeasureMacroInfoDlg.h"
#include "Engine/Macro/EngineMeasureMacroLoadDlg.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "tests/Engine/Construct/CombineTestSupport.h"
#include "tests/Engine/Macro/MacroTestSupport.h"

#include "Engine/Foundation/EngineResourceManager.h"

#include <QGroupBox>
#include <QTest>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

using MacroTest::Answer;
using MacroTest::Child;
using MacroTest::FilledRecord;
using MacroTest::FilledStep;
using MacroTest::MacroFolder;

namespace {

// A key in the accepted form, with lower-case letters. The same digits in upper case are refused
// below, and a file saved under this key has it as its name.
constexpr const wchar_t* kKey = L"0123abcd-4567-4890-a1b2-c3d4e5f60789";

// Lists the direct entries, directories included. A folder that does not exist counts as empty, so
// tests can check that nothing was written whether or not it was created.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        files.push_back(entry.path());
    return files;
}

// A step with one match object holding the object.
CEngineMeasureMacroStep StepMaking(CEngineDrawObjectBase* object, int method = 1)
{
    // The step keeps a plain pointer, so the caller's object has to outlive it. The new match
    // object has an ID of its own even when the object is null, and the tests use that ID to link
    // steps.
    CEngineMeasureMacroStep step;
    step.SetMethod(method);
    step.GetMatchObjectsPtr()->resize(1);
    step.GetMatchObjectsPtr()->front().SetObjectPtr(object);
    return step;
}

// Saves a recording of the steps under the key and loads it back.
void Load(CEngineMeasureMacroManager& manager, const std::vector<CEngineMeasureMacroStep>& steps)
{
    // A separate manager does the recording, so the one under test has nothing but the loaded
    // macro. Saving under the fixed key replaces what an earlier call stored there.
    CEngineMeasureMacroManager recorder;
    recorder.StartRecording();
    for (const CEngineMeasureMacroStep& step : steps)
        ASSERT_EQ(recorder.AddRecordingStep(step), 1);
    ASSERT_EQ(recorder.SaveRecording(kKey), 1);
    ASSERT_EQ(manager.LoadMacro(kKey), 1);
}

} // namespace

TEST(EngineMeasureMacroManagerTest, RecordingOpensClosesAndKeepsItsSteps)
{
    CEngineMeasureMacroManager manager;
    EXPECT_EQ(manager.IsRecording(), 0);
    EXPECT_EQ(manager.GetLoadedMacro(), nullptr);
    EXPECT_EQ(manager.GetMacroCurrentStep(), 0);

    // Adding needs an open recording: before StartRecording the step is refused with 0 and not
    // kept.
    EXPECT_EQ(manager.AddRecordingStep(FilledStep(1, 1)), 0);
    EXPECT_TRUE(manager.GetRecording()->GetStepsPtr()->empty());
    EXPECT_EQ(manager.StopRecording(), 0);

    manager.StartRecording();
    EXPECT_EQ(manager.IsRecording(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(manager.AddRecordingStep(FilledStep(1, i)), 1);
    // Three steps were added, so the two left are those made with 0 and 1.
    manager.RemoveLastRecordingStep();
    ASSERT_EQ(manager.GetRecording()->GetStepsPtr()->size(), 2u);
    EXPECT_EQ(manager.GetRecording()->GetStepsPtr()->back().GetInputType(), 101);

    EXPECT_EQ(manager.StopRecording(), 1);
    // A second stop reports 0, because there is no open recording to close.
    EXPECT_EQ(manager.StopRecording(), 0);
    // Removing is ignored once the recording is closed, just as adding is, so the two steps stay.
    manager.RemoveLastRecordingStep();
    EXPECT_EQ(manager.AddRecordingStep(FilledStep(1, 5)), 0);
    EXPECT_EQ(manager.GetRecording()->GetStepsPtr()->size(), 2u) << "kept after stopping";

    // Gives the record a name so that the next start can be seen to clear the name as well as the
    // steps.
    manager.GetRecording()->SetName(L"old");
    manager.StartRecording();
    EXPECT_TRUE(manager.GetRecording()->GetStepsPtr()->empty());
    EXPECT_EQ(manager.GetRecording()->GetName(), L"");
    // Removing from an open recording without steps leaves it empty.
    manager.RemoveLastRecordingStep();
    EXPECT_TRUE(manager.GetRecording()->GetStepsPtr()->empty());
}

TEST(EngineMeasureMacroManagerTest, SourcesMatchTheRecordedObjects)
{
    CEngineDrawObjectPoint a, b, c;
    CEngineMeasureMacroManager manager;
    manager.StartRecording();
    ASSERT_EQ(manager.AddRecordingStep(StepMaking(&a)), 1);
    ASSERT_EQ(manager.AddRecordingStep(StepMaking(&b)), 1);
    // A reference to the live list, so later additions and replacements show through it. The steps
    // are indexed anew each time, since adding one may move the others in memory.
    const auto& steps = *manager.GetRecording()->GetStepsPtr();
    const std::wstring idA = steps[0].GetMatchObjectsPtr()->front().GetID();
    const std::wstring idB = steps[1].GetMatchObjectsPtr()->front().GetID();

    CEngineMeasureMacroStep step;
    // An ID already in the step shows that the function appends instead of starting over. It
    // succeeds when the total equals the number of objects: here 1 + 2 = 3 IDs for 2 objects gives
    // 0, though both IDs were added.
    step.GetSourceIDsPtr()->push_back(L"held before");
    EXPECT_EQ(manager.MatchRecordSelectedStep({&b, &a}, step), 0) << "three IDs for two objects";
    EXPECT_EQ(*step.GetSourceIDsPtr(), (std::vector<std::wstring>{L"held before", idB, idA}));

    CEngineMeasureMacroStep fresh;
    EXPECT_EQ(manager.MatchRecordSelectedStep({&b, &a}, fresh), 1);
    // The IDs follow the order of the objects in the call, not the order of recording. A
    // construction depends on this to get its sources back in the right places.
    EXPECT_EQ(*fresh.GetSourceIDsPtr(), (std::vector<std::wstring>{idB, idA}));
    CEngineMeasureMacroStep unknown;
    // An object that no step holds adds no ID, so 0 IDs for 1 object is a failure.
    EXPECT_EQ(manager.MatchRecordSelectedStep({&c}, unknown), 0);

    // An object in two match objects gives two IDs.
    ASSERT_EQ(manager.AddRecordingStep(StepMaking(&a)), 1);
    CEngineMeasureMacroStep twice;
    // Steps 0 and 2 both hold the object, so 2 IDs stand against 1 object. The call fails but
    // leaves both IDs in the step.
    EXPECT_EQ(manager.MatchRecordSelectedStep({&a}, twice), 0);
    EXPECT_EQ(twice.GetSourceIDsPtr()->size(), 2u);

    // A replaced object takes over every match object of the old one.
    manager.ReplaceMatchRecordObject(a.GetUUID(), &c);
    EXPECT_EQ(steps[0].GetMatchObjectsPtr()->front().GetObjectPtr(), &c);
    // The lookup goes by the old object's UUID, and pointer and object ID change together, so the
    // match objects can next be found under the new one.
    EXPECT_EQ(steps[0].GetMatchObjectsPtr()->front().GetObjectID(), c.GetUUID());
    EXPECT_EQ(steps[2].GetMatchObjectsPtr()->front().GetObjectPtr(), &c);
    EXPECT_EQ(steps[1].GetMatchObjectsPtr()->front().GetObjectPtr(), &b);
    manager.ReplaceMatchRecordObject(b.GetUUID(), nullptr);
    EXPECT_EQ(steps[1].GetMatchObjectsPtr()->front().GetObjectPtr(), nullptr);
    // Replacing by null clears the pointer alone. The object ID stays, so the step still tells
    // which object it had.
    EXPECT_EQ(steps[1].GetMatchObjectsPtr()->front().GetObjectID(), b.GetUUID());

    // A method-2 step releases the objects that its sources name.
    CEngineMeasureMacroStep consuming = StepMaking(&b, 2);
    // Names step 0 as the source by its match ID. Step 2 holds the same object under a different
    // ID and must not be touched.
    consuming.GetSourceIDsPtr()->push_back(idA);
    ASSERT_EQ(manager.AddRecordingStep(consuming), 1);
    EXPECT_EQ(steps[0].GetMatchObjectsPtr()->front().GetObjectPtr(), nullptr);
    // Releasing drops the pointer but keeps both IDs, which the source references of the recorded
    // steps rely on.
    EXPECT_EQ(steps[0].GetMatchObjectsPtr()->front().GetID(), idA);
    EXPECT_EQ(steps[0].GetMatchObjectsPtr()->front().GetObjectID(), c.GetUUID());
    EXPECT_EQ(steps[2].GetMatchObjectsPtr()->front().GetObjectPtr(), &c) << "another ID";
    CEngineMeasureMacroStep later;
    manager.MatchRecordSelectedStep({&c}, later);
    // The released match object no longer counts, so the object now gives one ID, that of step 2.
    EXPECT_EQ(*later.GetSourceIDsPtr(), (std::vector<std::wstring>{steps[2].GetMatchObjectsPtr()->front().GetID()}));
}

TEST(EngineMeasureMacroManagerTest, SavingWithAKeyStoresAFreshFileNameAndShowsNoDialog)
{
    const auto folder = MacroFolder();
    CEngineMeasureMacroManager manager;
    int dialogs = 0;
    // Rejects and counts whatever dialog appears, so one shown by mistake fails the count instead
    // of blocking the test.
    const auto watch = Answer<QDialog>([&](QDialog& dialog) {
        ++dialogs;
        dialog.reject();
    });
    // No recording was started, so there are no steps to store. This is refused with a key and
    // also without one, where no dialog may come up either.
    EXPECT_EQ(manager.SaveRecording(kKey), 0) << "nothing recorded";
    EXPECT_EQ(manager.SaveRecording(), 0);
    EXPECT_TRUE(FilesIn(folder).empty());

    manager.StartRecording();
    manager.AddRecordingStep(FilledStep(1, 0));
    manager.AddRecordingStep(FilledStep(3, 1));
    // Refused as keys: the first is a path that leads out of the folder, the second has upper-case
    // letters. Both fail before a file is written.
    EXPECT_EQ(manager.SaveRecording(L"../macro"), 0);
    EXPECT_EQ(manager.SaveRecording(L"0123ABCD-4567-4890-A1B2-C3D4E5F60789"), 0);
    EXPECT_TRUE(FilesIn(folder).empty());

    ASSERT_EQ(manager.SaveRecording(kKey, L"named", L"described"), 1);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(FilesIn(folder), (std::vector<std::filesystem::path>{folder / "0123abcd-4567-4890-a1b2-c3d4e5f60789"}));
    CEngineMeasureMacroRecord read;
    ASSERT_EQ(read.ReadProperty(kKey), 1);
    // With a given key the file's name and the name stored in it differ: the file is called by the
    // key, the record gets a newly made name. The record in memory takes the same new name.
    EXPECT_NE(read.GetFileName(), kKey);
    EXPECT_TRUE(CEngineMeasureMacroRecord::IsMacroKey(read.GetFileName()));
    EXPECT_EQ(read.GetFileName(), manager.GetRecording()->GetFileName());
    EXPECT_EQ(read.GetName(), L"named");
    EXPECT_EQ(read.GetDescription(), L"described");
    MacroTest::ExpectSameStored(read, *manager.GetRecording());
    EXPECT_EQ(manager.GetRecording()->GetStepsPtr()->size(), 2u) << "the steps stay";

    // Without name and description the record keeps its own.
    const std::wstring first = read.GetFileName();
    // Saving again under the same key replaces the file, and the stored name is made anew for each
    // save.
    ASSERT_EQ(manager.SaveRecording(kKey), 1);
    ASSERT_EQ(read.ReadProperty(kKey), 1);
    EXPECT_EQ(read.GetName(), L"named");
    EXPECT_NE(read.GetFileName(), first);
}

TEST(EngineMeasureMacroManagerTest, SavingWithoutAKeyAsksForNameAndDescription)
{
    const auto folder = MacroFolder();
    CEngineMeasureMacroManager manager;
    manager.StartRecording();
    manager.AddRecordingStep(FilledStep(1, 0));

    {
        // Kept in a block of its own so that this answer is gone before the next one for the same
        // kind of dialog is set up.
        const auto cancel = Answer<CEngineMeasureMacroInfoDlg>([](CEngineMeasureMacroInfoDlg& dialog) { dialog.reject(); });
        // Cancelling the dialog cancels the save, even though a name and a description were passed
        // in.
        EXPECT_EQ(manager.SaveRecording(nullptr, L"given", L"given too"), 0);
        EXPECT_TRUE(FilesIn(folder).empty());
    }

    QString title, startName, startDescription;
    const auto answer = Answer<CEngineMeasureMacroInfoDlg>([&](CEngineMeasureMacroInfoDlg& dialog) {
        // The title is read because it shows the file name, which must therefore be made before
        // the dialog opens.
        title = Child<QGroupBox>(dialog, "8027")->title();
        startName = Child<QLineEdit>(dialog, "8028")->text();
        startDescription = Child<QLineEdit>(dialog, "8026")->text();
        // Text outside ASCII has to come through the dialog and the file unchanged.
        Child<QLineEdit>(dialog, "8028")->setText(QStringLiteral("typed 이름"));
        Child<QLineEdit>(dialog, "8026")->setText(QStringLiteral("typed description"));
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    // Without a key the two texts passed in are not used: the fields start empty and what is typed
    // is stored.
    ASSERT_EQ(manager.SaveRecording(nullptr, L"given", L"given too"), 1);
    const std::wstring fileName = manager.GetRecording()->GetFileName();
    EXPECT_EQ(title.toStdWString(), EngineResourceManager()->GetResourceString(8093) + L"(" + fileName + L")");
    EXPECT_EQ(startName, QString()) << "the fields start empty";
    EXPECT_EQ(startDescription, QString());
    CEngineMeasureMacroRecord read;
    ASSERT_EQ(read.ReadProperty(fileName.c_str()), 1);
    // Without a key the macro is saved under the name it carries, so file and stored name agree,
    // unlike a save with a key.
    EXPECT_EQ(read.GetFileName(), fileName);
    EXPECT_EQ(read.GetName(), L"typed 이름");
    EXPECT_EQ(read.GetDescription(), L"typed description");
}

TEST(EngineMeasureMacroManagerTest, ReplayWalksTheStepsAndFindsEarlierObjects)
{
    MacroFolder();
    CEngineMeasureMacroManager manager;
    // With no macro loaded both moves leave the position at 0, and a lookup finds nothing.
    manager.NextLoadedMacroStep();
    manager.PrevLoadedMacroStep();
    EXPECT_EQ(manager.GetMacroCurrentStep(), 0);
    EXPECT_EQ(manager.GetMatchObjectCurrentMacro(L"anything"), nullptr);

    CEngineMeasureMacroStep first = StepMaking(nullptr);
    CEngineMeasureMacroStep second = StepMaking(nullptr);
    // Two steps share one ID, so the walk below can show which of them a lookup prefers.
    second.GetMatchObjectsPtr()->front().SetID(first.GetMatchObjectsPtr()->front().GetID());
    Load(manager, {first, second, StepMaking(nullptr)});
    // Points into the manager, so it can be used until the macro is released or another load
    // replaces it.
    CEngineMeasureMacroRecord* loaded = manager.GetLoadedMacro();
    ASSERT_NE(loaded, nullptr);
    const std::wstring id = first.GetMatchObjectsPtr()->front().GetID();
    // Attached to the loaded steps by hand, as a host does after rebuilding an object. Lookups
    // return these pointers, so both objects have to live through the walk.
    CEngineDrawObjectPoint early, late;
    (*loaded->GetStepsPtr())[0].GetMatchObjectsPtr()->front().SetObjectPtr(&early);
    (*loaded->GetStepsPtr())[1].GetMatchObjectsPtr()->front().SetObjectPtr(&late);

    EXPECT_EQ(manager.GetMacroCurrentStep(), 0);
    EXPECT_EQ(manager.GetMatchObjectCurrentMacro(id), nullptr) << "the current step is not searched";
    // Going back from the first step stays there, while going forward from the last one wraps
    // around.
    manager.PrevLoadedMacroStep();
    EXPECT_EQ(manager.GetMacroCurrentStep(), 0);
    std::vector<int> walked;
    std::vector<CEngineDrawObjectBase*> found;
    // At step 1 just step 0 is searched, which gives early. At step 2 both are, and the nearer
    // step 1 wins with late. The third move wraps to step 0, which has nothing before it, so the
    // result is null.
    for (int i = 0; i < 3; ++i) {
        manager.NextLoadedMacroStep();
        walked.push_back(manager.GetMacroCurrentStep());
        found.push_back(manager.GetMatchObjectCurrentMacro(id));
    }
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(found, (std::vector<CEngineDrawObjectBase*>{&early, &late, nullptr}));
    manager.NextLoadedMacroStep();
    manager.NextLoadedMacroStep();
    // Two moves forward from 0 reach step 2, and one back gives 1.
    manager.PrevLoadedMacroStep();
    EXPECT_EQ(manager.GetMacroCurrentStep(), 1);
    EXPECT_EQ(manager.GetMatchObjectCurrentMacro(L"unknown"), nullptr);

    manager.ReleaseLoadedMacro();
    EXPECT_EQ(manager.GetLoadedMacro(), nullptr);
    EXPECT_EQ(manager.GetMacroCurrentStep(), 0);
}

TEST(EngineMeasureMacroManagerTest, FailedOrCancelledLoadsLeaveNoMacro)
{
    const auto folder = MacroFolder();
    CEngineMeasureMacroManager manager;
    Load(manager, {FilledStep(1, 0), FilledStep(1, 1)});
    // Leaves step 0 so that the reset of the position after the cancelled load can be seen.
    manager.NextLoadedMacroStep();

    {
        const auto cancel = Answer<CEngineMeasureMacroLoadDlg>([](CEngineMeasureMacroLoadDlg& dialog) { dialog.reject(); });
        // Cancelling does not keep the macro that was loaded before: it is dropped and the
        // position returns to 0.
        EXPECT_EQ(manager.LoadMacro(), 0);
    }
    EXPECT_EQ(manager.GetLoadedMacro(), nullptr);
    EXPECT_EQ(manager.GetMacroCurrentStep(), 0);

    ASSERT_EQ(manager.LoadMacro(kKey), 1);
    const std::string bytes = KyTest::ReadFile(folder / "0123abcd-4567-4890-a1b2-c3d4e5f60789");
    // Half of the archive, so the key is still valid and its file exists, but reading breaks off.
    KyTest::WriteFile(folder / "0123abcd-4567-4890-a1b2-c3d4e5f60789", bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(manager.LoadMacro(kKey), 0);
    EXPECT_EQ(manager.GetLoadedMacro(), nullptr);
    // A path is not accepted as a key, so it cannot lead out of the macro folder.
    EXPECT_EQ(manager.LoadMacro(L"../../etc/passwd"), 0);

    // The macro chosen in the dialog is loaded.
    const std::wstring stored = MacroTest::Stored(FilledRecord(3), L"chosen");
    const auto choose = Answer<CEngineMeasureMacroLoadDlg>([](CEngineMeasureMacroLoadDlg& dialog) {
        auto* grid = Child<QTableWidget>(dialog, "1000");
        // The cut file from above is still in the folder but is not listed, so row 0 is the stored
        // macro.
        ASSERT_EQ(grid->rowCount(), 1);
        emit grid->cellDoubleClicked(0, 0);
    });
    ASSERT_EQ(manager.LoadMacro(), 1);
    ASSERT_NE(manager.GetLoadedMacro(), nullptr);
    EXPECT_EQ(manager.GetLoadedMacro()->GetFileName(), stored);
    EXPECT_EQ(manager.GetLoadedMacro()->GetStepsPtr()->size(), 3u);
}

// A host measures a point, a line and a circle from known points and the
// distance from the point to the circle, records each operation, saves the
// macro, and replays it on the same points: every object comes back with the
// same results.
TEST(EngineMeasureMacroManagerTest, HostRecordingReplaysToTheSameResults)
{
    MacroFolder();
    using namespace CombineTest;
    const std::vector<CKyPoint3D> pointInput = {P(10, 20)};
    const std::vector<CKyPoint3D> lineInput = {P(0, 0), P(30, 40)};
    const std::vector<CKyPoint3D> circleInput = OnCircle(P(60, 50), 12, 3, 90.0);

    // A measured object of the step's type through its input points.
    const auto measured = [](int type, const CKyPoint3DArray& points) -> std::unique_ptr<CEngineDrawObjectBase> {
        std::vector<CKyPoint3D> input(points.begin(), points.end());
        switch (type) {
        case EngineMeasureType::kPoint:
            return Through<CEngineMeasureObjectPoint>(input);
        case EngineMeasureType::kLine:
            return Through<CEngineMeasureObjectLine>(input);
        case EngineMeasureType::kCircle:
            return Through<CEngineMeasureObjectCircle>(input);
        default:
            // Reports the unexpected type but does not end the test by itself, so null is returned
            // to the caller.
            ADD_FAILURE() << type;
            return nullptr;
        }
    };

    // Owns the recorded objects. The steps hold plain pointers to them, so the list has to live as
    // long as the host looks objects up.
    std::vector<std::unique_ptr<CEngineDrawObjectBase>> recorded;
    CEngineMeasureMacroManager host;
    host.StartRecording();
    for (const auto& [type, input] : {std::pair{EngineMeasureType::kPoint, pointInput},
                                      std::pair{EngineMeasureType::kLine, lineInput},
                                      std::pair{EngineMeasureType::kCircle, circleInput}}) {
        CEngineMeasureMacroStep step;
        step.SetMethod(1);
        step.SetObjectType(type);
        step.SetInputType(101);
        for (CKyPoint3D point : input)
            step.GetPointsPtr()->Add(point);
        // Measured from the points in the step and not from the input, so what is recorded is
        // exactly what was measured.
        recorded.push_back(measured(type, *step.GetPointsPtr()));
        step.GetMatchObjectsPtr()->resize(1);
        step.GetMatchObjectsPtr()->front().SetObjectPtr(recorded.back().get());
        // Set in the measuring steps and left alone in the distance step, which the replay checks
        // as 1 and 0.
        step.SetReferenceUse(1, 1);
        ASSERT_EQ(host.AddRecordingStep(step), 1);
    }
    {
        CEngineMeasureMacroStep step;
        step.SetMethod(3);
        step.SetObjectType(EngineMeasureType::kCombineDistance);
        // Done before the step is added. It writes the match IDs of steps 0 and 2 into the
        // sources, point first and circle second, and the calculation below takes them in that
        // order.
        ASSERT_EQ(host.MatchRecordSelectedStep({recorded[0].get(), recorded[2].get()}, step), 1);
        Sources sources = {recorded[0].get(), recorded[2].get()};
        CEngineMeasureCombineObjectDistance prototype;
        Options offers;
        ASSERT_EQ(prototype.CanCombineObject(sources, offers), 1);
        // The first way of combining that is offered for these two sources. It is used for the
        // calculation and stored in the step, so the replay can calculate with the same one.
        CEngineMeasureCombineOption option = offers.front();
        auto distance = std::make_unique<CEngineMeasureCombineObjectDistance>();
        ASSERT_EQ(distance->CalcCombineObject(sources, option), 1);
        step.SetCombineOption(option);
        recorded.push_back(std::move(distance));
        step.GetMatchObjectsPtr()->resize(1);
        // Taken from the list, because the local pointer is null after the move.
        step.GetMatchObjectsPtr()->front().SetObjectPtr(recorded.back().get());
        ASSERT_EQ(host.AddRecordingStep(step), 1);
    }
    ASSERT_EQ(host.StopRecording(), 1);
    // A closed recording can still be saved, since stopping keeps its steps.
    ASSERT_EQ(host.SaveRecording(kKey, L"host", L"four steps"), 1);

    // Replay from the archive.
    CEngineMeasureMacroManager replay;
    ASSERT_EQ(replay.LoadMacro(kKey), 1);
    CEngineMeasureMacroRecord* macro = replay.GetLoadedMacro();
    ASSERT_EQ(macro->GetStepsPtr()->size(), 4u);
    // Gets one object per step, so its indices match the steps and the recorded list.
    std::vector<std::unique_ptr<CEngineDrawObjectBase>> replayed;
    // The position starts at 0 and returns to 0 after the last step, so the test has to come after
    // the body: checked first, the loop would not run at all.
    do {
        CEngineMeasureMacroStep& step = (*macro->GetStepsPtr())[replay.GetMacroCurrentStep()];
        if (step.GetMethod() == 1) {
            replayed.push_back(measured(step.GetObjectType(), *step.GetPointsPtr()));
        } else {
            Sources sources;
            // Turns the stored IDs back into objects. This finds objects of earlier steps only,
            // provided the loop has attached them.
            for (const std::wstring& id : *step.GetSourceIDsPtr())
                sources.push_back(replay.GetMatchObjectCurrentMacro(id));
            ASSERT_EQ(sources, (Sources{replayed[0].get(), replayed[2].get()}));
            auto distance = std::make_unique<CEngineMeasureCombineObjectDistance>();
            CEngineMeasureCombineOption option = step.GetCombineOption();
            ASSERT_EQ(distance->CalcCombineObject(sources, option), 1);
            replayed.push_back(std::move(distance));
        }
        ASSERT_EQ(replayed.back()->GetType(), step.GetObjectType());
        EXPECT_EQ(step.GetReferenceUse(1), step.GetMethod() == 1 ? 1 : 0);
        // Attaches the rebuilt object to its step. Without this the distance step would look up
        // its sources and get null.
        step.GetMatchObjectsPtr()->front().SetObjectPtr(replayed.back().get());
        replay.NextLoadedMacroStep();
    } while (replay.GetMacroCurrentStep() != 0);

    ASSERT_EQ(replayed.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        const auto* before = dynamic_cast<CEngineMeasureObjectBase*>(recorded[i].get());
        const auto* after = dynamic_cast<CEngineMeasureObjectBase*>(replayed[i].get());
        ASSERT_TRUE(before && after) << i;
        const std::vector<int> types = MeasureTest::TypesOf(*before);
        // Guards the comparison: two objects without results would otherwise agree without
        // anything having been compared.
        EXPECT_FALSE(types.empty()) << i;
        EXPECT_EQ(MeasureTest::TypesOf(*after), types) << i;
        // Compared for exact equality, with no tolerance: the points and options must come back
        // from the archive without any loss of digits.
        for (int type : types)
            EXPECT_EQ(MeasureTest::Raw(*after, type), MeasureTest::Raw(*before, type)) << i << " type " << type;
    }
    // The distance measured something.
    const auto* distance = dynamic_cast<CEngineMeasureObjectBase*>(replayed[3].get());
    ASSERT_FALSE(MeasureTest::TypesOf(*distance).empty());
    const double value = MeasureTest::Raw(*distance, MeasureTest::TypesOf(*distance).front());
    // From (10, 20) to (60, 50) the offsets are 50 and 30, about 58.3 in a straight line. The
    // bound of 10 lies well below that and is there to rule out a zero or collapsed result.
    EXPECT_TRUE(std::isfinite(value) && value > 10.0) << value;
}
