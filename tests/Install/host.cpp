// A host outside the tree: loads a picture, measures a calibrated line, asks a
// motion controller that is not there, and prints what it got.
#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Measure/EngineMeasureManager.h"
#include "Engine/Measure/EngineMeasureObjectLine.h"
#include "Engine/Measure/EngineMeasureValueSet.h"
#include "Movrant/Movrant.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;

    CKyImage picture;
    const int loaded = picture.Load(QString::fromLocal8Bit(argv[1]).toStdWString());
    std::printf("picture %d %ux%u %u bits\n", loaded, picture.GetWidth(), picture.GetHeight(), picture.GetBpp());

    CEngineCalibrationNode node;
    node.SetMagnification(L"x10");
    node.SetUPPX(2.5);
    node.SetUPPY(2.5);
    CEngineCalibrationSet set;
    set.SetName(L"Host");
    set.AddNode(node);
    CEngineCalibrationManager& store = *EngineCalibrationManager();
    store.Add(set);
    store.SetActiveCablirationSet(L"Host");
    store.SetActiveCalibrationMagnification(L"x10");
    store.SetCurUnit(1); // micrometres

    CEngineMeasureObjectLine line;
    for (CKyPoint3D point : {CKyPoint3D(10, 20, 0), CKyPoint3D(40, 60, 0)})
        line.AddPoint(point);
    line.Completion();
    CEngineMeasureValueSet distance;
    line.GetResultValue(4, distance);
    std::printf("line %.3f px = %.3f um\n", distance.GetDoubleValue(0, nullptr), distance.GetDoubleValue(1, nullptr));
    // From the engine's language library, which it finds beside itself.
    const QString name = QString::fromStdWString(CEngineMeasureManager::GetResultName(4));
    std::printf("result 4 named \"%s\"\n", name.toStdString().c_str());

    int speed = -1;
    std::printf("movrant %d\n", kelmot_GetCurDrvSpd_X(1, 1, &speed));
    return 0;
}
