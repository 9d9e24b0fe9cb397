#pragma once
// The independent reader of the DXF tests: ezdxf (python3-ezdxf) opens a
// drawing and describes it as JSON (tests/data/Platform/Dxf/describe_dxf.py).

#include "tests/Support/PythonOracle.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace KyTest {

// The description of the drawing, or an empty object (and a test failure)
// when ezdxf cannot read it.
inline QJsonObject DescribeDxf(const std::filesystem::path& file)
{
    return RunPythonOracle(std::filesystem::path("Platform") / "Dxf" / "describe_dxf.py",
                           {QString::fromStdString(file.string())}, "ezdxf reading " + file.string());
}

// The x, y and z of a JSON point.
inline std::array<double, 3> Coord(const QJsonValue& value)
{
    const QJsonArray array = value.toArray();
    return {array.at(0).toDouble(), array.at(1).toDouble(), array.at(2).toDouble()};
}

} // namespace KyTest
