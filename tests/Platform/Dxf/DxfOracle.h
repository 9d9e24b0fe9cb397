#pragma once
// The independent reader of the DXF tests: ezdxf (python3-ezdxf) opens a
// drawing and describes it as JSON (tests/data/Platform/Dxf/describe_dxf.py).

#include "tests/Support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace KyTest {

// The description of the drawing, or an empty object (and a test failure)
// when ezdxf cannot read it.
inline QJsonObject DescribeDxf(const std::filesystem::path& file)
{
    QProcess python;
    const auto script = TestDataDir() / "Platform" / "Dxf" / "describe_dxf.py";
    python.start("/usr/bin/python3", {QString::fromStdString(script.string()), QString::fromStdString(file.string())});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "ezdxf cannot read " << file << ": " << python.readAllStandardError().toStdString();
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(python.readAllStandardOutput());
    if (!document.isObject())
        ADD_FAILURE() << "no description of " << file;
    return document.object();
}

// The x, y and z of a JSON point.
inline std::array<double, 3> Coord(const QJsonValue& value)
{
    const QJsonArray array = value.toArray();
    return {array.at(0).toDouble(), array.at(1).toDouble(), array.at(2).toDouble()};
}

} // namespace KyTest
