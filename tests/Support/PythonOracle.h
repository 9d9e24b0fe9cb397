#pragma once
// Independent readers and measures written in python, run by the Debian
// interpreter (/usr/bin/python3): a script of tests/data prints its findings
// as one JSON object.

#include "tests/Support/OutsideProgram.h"
#include "tests/Support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace KyTest {

// What the script (below tests/data) prints for the arguments, or an empty
// object, and a test failure about what it was asked, when it cannot run or
// prints no object.
inline QJsonObject RunPythonOracle(const std::filesystem::path& script, const QStringList& arguments,
                                   const std::string& what)
{
    QProcess python;
    python.setProcessEnvironment(OutsideProgramEnvironment());
    python.start("/usr/bin/python3", QStringList{QString::fromStdString((TestDataDir() / script).string())} + arguments);
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << what << " failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(python.readAllStandardOutput());
    if (!document.isObject())
        ADD_FAILURE() << what << " gave no answer";
    return document.object();
}

} // namespace KyTest
