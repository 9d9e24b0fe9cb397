#pragma once
// Outside programs a test runs whose output depends on the locale
// (LibreOffice, the python readers) get a UTF-8 locale of their own, whatever
// the test's environment holds (CI runs with LANG unset): what they read and
// write (file names, text) must not depend on it. Our own programs keep the
// test's environment, so that the suite checks them without a locale too.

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

} // namespace KyTest
