#pragma once
// Outside programs a test runs (LibreOffice, ffprobe, ImageJ, python readers)
// get a UTF-8 locale of their own, whatever the test's environment holds (CI
// runs with LANG unset): what they read and write (file names, text, numbers)
// must not depend on it. Our own programs keep the test's environment.

#include <QProcessEnvironment>
#include <QString>

namespace KyTest {

// The test's environment with LC_ALL=C.UTF-8.
inline QProcessEnvironment OutsideProgramEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

// The same for a command a shell runs (std::system, popen).
inline constexpr const char* kOutsideProgramLocale = "LC_ALL=C.UTF-8 ";

} // namespace KyTest
