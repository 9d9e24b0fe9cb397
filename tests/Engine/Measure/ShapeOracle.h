#pragma once
// The independent measure of the shape tests: numpy (python3-numpy) fits
// circles and finds calliper diameters of point sets
// (tests/data/Engine/Measure/shape_oracle.py).

#include "tests/Support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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
    QProcess python;
    const auto script = KyTest::TestDataDir() / "Engine" / "Measure" / "shape_oracle.py";
    python.start("/usr/bin/python3", {QString::fromStdString(script.string()), QString::fromStdString(input.string())});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "numpy cannot measure " << input << ": " << python.readAllStandardError().toStdString();
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(python.readAllStandardOutput());
    if (!document.isObject())
        ADD_FAILURE() << "no results for " << input;
    return document.object();
}

} // namespace MeasureTest
