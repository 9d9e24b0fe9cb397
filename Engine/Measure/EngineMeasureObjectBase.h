#pragma once
// CEngineMeasureObjectBase: the second base of every object that measures (the
// measurement shapes, constructed measurements, alignments and the analysis
// programs' objects); the first is always a draw object. It keeps the object's
// results (one value set per result type, in the order each type was first
// added), the result type shown while the object is entered, whether the
// result label is shown, per result type a reference value and lower and upper
// judgement limits with their use flags (kept for the callers; nothing here
// reads them), and the result label itself, which it owns. The 29 virtual
// operations keep a fixed order, since hosts call them through the table.
//
// The two bases are siblings: reach this one from a draw object only through
// GetMeasureObjectBase of the measurement, combine or align manager.
// MeasureShape holds the steps that every measurement shape shares.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Measure/EngineMeasureResultDisplayBase.h"
#include "Engine/Measure/EngineMeasureValueSet.h"

#include <QSize>
#include <unordered_map>
#include <vector>

class CEngineDrawObjectBase;
class QPainter;

class ENGINE_API CEngineMeasureObjectBase
{
public:
    // The live result box: offsets from the cursor and about the text, in target pixels.
    static constexpr double kLiveBoxOffset = 10.0;
    static constexpr double kLiveBoxCornerRadius = 4.0;
    static constexpr double kLiveFontSize = 10.0;

    CEngineMeasureObjectBase();
    // Results point to their owner and the label to its measurement: copies go
    // through AllocateObject and CloneFrom, which re-own them.
    CEngineMeasureObjectBase(const CEngineMeasureObjectBase&) = delete;
    CEngineMeasureObjectBase& operator=(const CEngineMeasureObjectBase&) = delete;
    virtual ~CEngineMeasureObjectBase();

    // The default result as a small grey box beside point (target pixels) while
    // the object is entered; nothing when the object holds no such result. The
    // image size, zoom, origin and angle are not needed for it.
    virtual void DrawRealTimeResult(QPainter& painter, CKyPoint3D point, QSize imageSize, double zoom,
                                    CKyPoint3D origin, double angle);
    // Computes one result; 1 here, where there is nothing to compute.
    virtual int CalcResultValue(int resultType);
    // Replaces the entry of the same type in place, else appends.
    virtual void AddResult(CEngineMeasureValueSet& value);
    // The first entry of the type; 0 and out untouched when there is none.
    virtual int GetResultValue(int resultType, CEngineMeasureValueSet& out) const;
    // 0 for an index outside the list.
    virtual int GetResultValueIndex(int index, CEngineMeasureValueSet& out) const;
    virtual int GetResultsCounts() const;
    virtual void RemoveAllResult();
    // Nothing for an index outside the list.
    virtual void RemoveAtResult(int index);
    // The first entry of the type, if any.
    virtual void RemoveTypeResult(int resultType);
    virtual int GetDefaultResultType() const;
    virtual void SetDefaultResultType(int resultType);
    // Non-zero: the label is drawn and counts in the bounds.
    virtual int IsVisibleResultValue() const;
    virtual void SetVisibleResultValue(int visible);
    // The label's text: one line "prefix : value unit" per visible result, in
    // list order, joined by "\r\n".
    virtual void UpdateResultDisplay();
    virtual CEngineMeasureResultDisplayBase* GetResultDisplayPtr();
    // Reference and judgement values per result type; a type never set reads 0.
    virtual int GetReferenceUse(int resultType);
    virtual void SetReferenceUse(int resultType, int use);
    virtual double GetReferenceValue(int resultType);
    virtual void SetReferenceValue(int resultType, double value);
    virtual int GetJudgmentLowerUse(int resultType);
    virtual void SetJudgmentLowerUse(int resultType, int use);
    virtual int GetJudgmentUpperUse(int resultType);
    virtual void SetJudgmentUpperUse(int resultType, int use);
    virtual void SetJudgmentLower(int resultType, double value);
    virtual double GetJudgmentLower(int resultType);
    virtual void SetJudgmentUpper(int resultType, double value);
    virtual double GetJudgmentUpper(int resultType);
    // Becomes a copy of the source for the draw object owner: results (owned by
    // owner), default type, label flag, the six maps, and the label's state,
    // box and text; the label stays this object's.
    virtual void CloneFrom(CEngineMeasureObjectBase& source, CEngineDrawObjectBase* owner);

protected:
    // The "prefix : value" text of a result as labels show it.
    static std::wstring ResultLine(const CEngineMeasureValueSet& value);

    std::vector<CEngineMeasureValueSet> m_results;
    int m_defaultResultType = 0;
    int m_visibleResultValue = 0;
    std::unordered_map<int, int> m_referenceUse;
    std::unordered_map<int, double> m_referenceValue;
    std::unordered_map<int, int> m_judgmentLowerUse;
    std::unordered_map<int, int> m_judgmentUpperUse;
    std::unordered_map<int, double> m_judgmentLower;
    std::unordered_map<int, double> m_judgmentUpper;
    CEngineMeasureResultDisplayBase m_resultDisplay;
};
