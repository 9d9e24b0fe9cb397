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
#include <string>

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

// The drawings that ezdxf writes for the import tests
// (tests/data/Platform/Dxf/make_drawings.py), each with what ezdxf reads back
// from it: its name, path, version, form and entities.
inline QJsonArray EzdxfDrawings()
{
    static const auto folder = MakeTemporaryFolder("dxf-ezdxf");
    return RunPythonOracle(std::filesystem::path("Platform") / "Dxf" / "make_drawings.py",
                           {QString::fromStdString(folder.string())}, "ezdxf writing drawings")["files"]
        .toArray();
}

// One of them by name, or an empty object.
inline QJsonObject EzdxfDrawing(const char* name)
{
    for (const QJsonValue& file : EzdxfDrawings())
        if (file.toObject()["name"].toString() == name)
            return file.toObject();
    return {};
}

// Their names, and the test name of each, for parameterised tests.
inline auto EzdxfDrawingNames()
{
    return testing::Values("text-R12.dxf", "text-R2000.dxf", "text-R2007.dxf", "text-R2018.dxf", "binary-R12.dxf",
                           "binary-R2018.dxf");
}

inline std::string EzdxfTestName(const testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    name = name.substr(0, name.find('.'));
    std::erase(name, '-');
    return name;
}

} // namespace KyTest
