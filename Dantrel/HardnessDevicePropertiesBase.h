#pragma once
// CHardnessDevicePropertiesBase: the settings of a micro-hardness tester: the
// serial block and doubles of its base, then the unit forces are shown in, the
// polling delay, the magnifications of the four lens positions, the types of
// the two indenter positions, the test forces the tester offers, the current
// test force and the current lamp level.
//
// Forces are always held in grams-force; the unit code (1 mN, 2 gf, 3 N,
// 4 kgf) only chooses how they are shown and typed. Lens indices are 0 to 3
// (A to D), indenter indices 0 and 1 (A, B); the indexed setters ignore other
// indices and the getters read 0 for them. Indenter types: 0 none, 1 Vickers,
// 2 Knoop; a magnification of 0 means no lens.
//
// Every member but the force list may be read and set from any thread. The
// list is handed out as the object's own vector: its users (the tester's
// parsers reading it, the library's setup and defaults rewriting it) meet under
// the tester's device lock.

#include "Dantrel/DantrelExport.h"
#include "Dantrel/SerialDevicePropertiesBase.h"

#include <atomic>
#include <vector>

class DANTREL_API CHardnessDevicePropertiesBase : public CSerialDevicePropertiesBase
{
public:
    static constexpr int kLensCount = 4;
    static constexpr int kIndenterCount = 2;

    // Unit codes of the forces.
    static constexpr int kUnitMilliNewton = 1;
    static constexpr int kUnitGramForce = 2;
    static constexpr int kUnitNewton = 3;
    static constexpr int kUnitKilogramForce = 4;

    // Indenter types.
    static constexpr int kIndenterNone = 0;
    static constexpr int kIndenterVickers = 1;
    static constexpr int kIndenterKnoop = 2;

    // The base's serial defaults; unit gf, delay 1000 ms, no lenses, no
    // indenters, no forces, current force 0 and lamp level -1 (not set).
    CHardnessDevicePropertiesBase();
    ~CHardnessDevicePropertiesBase() override;

    // The base's copy (serial block and doubles) stays beside this one.
    using CSerialDevicePropertiesBase::Copy;
    // Everything but the current lamp level, which keeps its value.
    virtual void Copy(const CHardnessDevicePropertiesBase& other);
    virtual void SetLensMagnification(int lens, double magnification);
    virtual void SetIndenterType(int indenter, int type);
    virtual void SetTestForceUnit(int unit);
    // Milliseconds between two polls of the tester.
    virtual void SetDelay(int milliseconds);
    virtual void SetCurrentTestForce(double gramsForce);
    virtual void SetCurrentIllumination(int level);
    virtual double GetLensMagnification(int lens) const;
    virtual int GetIndenterType(int indenter) const;
    virtual int GetTestForceUnit() const;
    virtual int GetDelay() const;
    virtual double GetCurrentTestForce() const;
    // The object's own list, in grams-force; valid as long as the object.
    virtual std::vector<double>* GetTestForceArrayPtr();
    virtual int GetCurrentIllumination() const;

    const std::vector<double>* GetTestForceArrayPtr() const { return &m_arrTestForce; }

private:
    std::atomic<int> m_nTestForceUnit = kUnitGramForce;
    std::atomic<int> m_nDelay = 1000;
    std::atomic<double> m_dLensMagnification[kLensCount] = {0.0, 0.0, 0.0, 0.0};
    std::atomic<int> m_nIndenterType[kIndenterCount] = {kIndenterNone, kIndenterNone};
    std::vector<double> m_arrTestForce;
    std::atomic<double> m_dCurrentTestForce = 0.0;
    std::atomic<int> m_nCurrentIllumination = -1;
};
