#pragma once
// Helpers of the manager tests: a calibrated store, the dialog a modal call
// shows, and the offers of a manager as (code, bits) pairs.

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "Engine/Foundation/EngineApplicationManager.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <gtest/gtest.h>
#include <vector>

namespace CombineManagerTest {

// One node of upp micrometres per pixel, calibrated at width x height, made
// current; the unit shown is unit.
inline void Calibrate(double upp, int unit = CEngineCalibrationManager::kMillimetre, int width = 1000,
                      int height = 800)
{
    CEngineCalibrationManager* store = EngineCalibrationManager();
    store->RemoveAll();
    CEngineCalibrationNode node;
    node.SetMagnification(L"10x");
    node.SetUPPX(upp);
    node.SetUPPY(upp);
    node.SetImgWidth(width);
    node.SetImgHeight(height);
    // A set of a new name, so that the store selects its node afresh.
    static int made = 0;
    const std::wstring name = L"Scope" + std::to_wstring(++made);
    CEngineCalibrationSet set;
    set.SetName(name);
    set.AddNode(node);
    store->Add(set);
    ASSERT_EQ(store->SetActiveCablirationSet(name), 1);
    ASSERT_EQ(store->SetActiveCalibrationMagnification(L"10x"), 1);
    store->SetCurUnit(unit);
}

// Runs act on the first modal dialog that shows while call runs (polling, so
// a call that shows none returns untouched); counts the dialogs seen.
inline int WithModal(const std::function<void(QWidget*)>& act, const std::function<void()>& call)
{
    int seen = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modal->property("handled").toBool())
            return;
        modal->setProperty("handled", true);
        ++seen;
        act(modal);
    });
    timer.start();
    call();
    timer.stop();
    return seen;
}

struct Offer
{
    int code;
    uint32_t bits;
    bool operator==(const Offer&) const = default;
};

inline void PrintTo(const Offer& offer, std::ostream* os)
{
    *os << "{" << offer.code << ", " << offer.bits << "}";
}

inline std::vector<Offer> Offers(const std::vector<CEngineMeasureCombineOption>& options)
{
    std::vector<Offer> offers;
    for (const CEngineMeasureCombineOption& option : options)
        offers.push_back({option.GetType(), option.GetOption()});
    return offers;
}

} // namespace CombineManagerTest
