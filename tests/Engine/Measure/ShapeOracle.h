#pragma once
// The independent measure of the shape tests: numpy (python3-numpy) fits
// circles and finds calliper diameters of point sets
// (tests/data/Engine/Measure/shape_oracle.py).

#include "tests/Support/PythonOracle.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>

namespace MeasureTest {

// The oracle's results for the sets ("circles" and "polygons", each a list of
// [x, y] lists), or an empty object (and a test failure) when it cannot run.
inline QJsonObject MeasureWithNumpy(const QJsonObject& sets)
{
    const auto input = KyTest::MakeTemporaryFolder("shape-oracle") / "sets.json";
    QFile file(QString::fromStdString(input.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(sets).toJson()) < 0) {
        ADD_FAILURE() << "cannot write " << input;
        return {};
    }
    file.close();
    return KyTest::RunPythonOracle(std::filesystem::path("Engine") / "Measure" / "shape_oracle.py",
                                   {QString::fromStdString(input.string())}, "numpy measuring " + input.string());
}

} // namespace MeasureTest
