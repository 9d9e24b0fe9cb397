/*
 * Measures elapsed time as the difference of two steady-clock readings and gives it in seconds, as
 * a number or in a message box. StartTime has to run before EndTime, and both before the duration
 * is asked for, because GetDuringTime works only from the stored counts.
 */
#include "Engine/Foundation/EngineTimeUtils.h"

#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>
#include <QWidget>

#include <charconv>
#include <chrono>
#include <string>

namespace {

int64_t ReadCounter()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr int64_t kCountsPerSecond = 1000000000;

// "%f" in the "C" locale: six decimals.
std::wstring SixDecimals(double value)
{
    // The longest double written this way has a sign, 309 integer digits, a point and six
    // decimals, 317 characters in all, so it fits.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::wstring(buffer, result.ec == std::errc() ? result.ptr : buffer);
}

} // namespace

CEngineTimeUtils::~CEngineTimeUtils() = default;

void CEngineTimeUtils::StartTime()
{
    m_frequency = kCountsPerSecond;
    m_startCount = ReadCounter();
}

void CEngineTimeUtils::EndTime()
{
    m_endCount = ReadCounter();
}

double CEngineTimeUtils::GetDuringTime() const
{
    // The frequency stays 0 until StartTime sets it, and it is the divisor below.
    if (m_frequency == 0)
        return 0.0;
    return static_cast<double>(m_endCount - m_startCount) / static_cast<double>(m_frequency);
}

void CEngineTimeUtils::ShowTime() const
{
    const std::wstring text = L"총 경과시간 : " + SixDecimals(GetDuringTime()) + L"초";
    const std::wstring caption = QCoreApplication::applicationName().toStdWString();
    KyUi::ShowMessageBox(QApplication::activeWindow(), text, caption, KyUi::MB_OK);
}
