/*
 * Holds a measurement object's results, its settings per result type and its result label.
 * AddResult keeps one result for each type, and both the live box at the cursor and the label
 * format theirs through ResultLine. Changing the results does not refresh the label:
 * UpdateResultDisplay has to be called afterwards. The settings sit in separate maps keyed by
 * result type, where an absent entry reads as zero. CloneFrom carries all of this over to another
 * object.
 */
#include "Engine/Measure/EngineMeasureObjectBase.h"

#include "Engine/Draw/KyDrawTarget.h"
#include "Engine/Draw/OverlayDrawing.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Measure/ResultTextLayout.h"

#include <QPainter>
#include <algorithm>

namespace {

// The live result's box: grey at 0.8, black text.
constexpr D3DCOLORVALUE kLiveBoxColour{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 0.8f};
const QColor kLiveTextColour(0, 0, 0);

// Uses find instead of the index operator, which would add an entry on each read and does not work
// on a const map. An absent key gives 0 or 0.0.
template <typename Map> typename Map::mapped_type Lookup(const Map& map, int key)
{
    const auto found = map.find(key);
    return found == map.end() ? typename Map::mapped_type{} : found->second;
}

int DecimalPoint()
{
    return EngineApplicationManager()->GetDecimalPoint();
}

} // namespace

CEngineMeasureObjectBase::CEngineMeasureObjectBase() = default;

CEngineMeasureObjectBase::~CEngineMeasureObjectBase() = default;

std::wstring CEngineMeasureObjectBase::ResultLine(const CEngineMeasureValueSet& value)
{
    // The flag is a negative one, so it is turned round: 0 becomes apply 1, and any other value
    // becomes 0.
    const int apply = value.IsCannotApplyCalibrationData() == 0 ? 1 : 0;
    return value.GetTypePrefix() + L" : " + value.GetDoubleString(1, DecimalPoint(), 0, apply, nullptr);
}

void CEngineMeasureObjectBase::DrawRealTimeResult(QPainter& painter, CKyPoint3D point, QSize, double,
                                                  CKyPoint3D, double)
{
    // Until a result of the default type exists there is nothing to show, and the painter is left
    // alone.
    CEngineMeasureValueSet value;
    if (!GetResultValue(GetDefaultResultType(), value))
        return;
    const QSizeF target = KyDraw::TargetSize(painter);
    const ResultTextLayout text(ResultLine(value), OverlayDrawing::LabelFont(L"Arial", kLiveFontSize),
                                target);
    // One offset is added in total, half for each side, which is why the text is drawn half an
    // offset in. If the offset were 10, a text 100 wide would get a box 110 wide with margins of
    // 5.
    const double width = text.Width() + kLiveBoxOffset;
    const double height = text.Height() + kLiveBoxOffset;
    double left = point.x + kLiveBoxOffset;
    double top = point.y;
    // Kept inside the target: above the cursor near the bottom edge, to its
    // left near the right edge.
    if (target.height() < top + height)
        top = point.y - height;
    // Text width plus two offsets equals box width plus one, so the flipped box ends one offset
    // left of the cursor, mirroring the gap on the right. In the vertical flip the box ends
    // exactly at the cursor: at y 590 in a target 600 high, a box 30 high starts at 560.
    if (target.width() < left + width)
        left = point.x - text.Width() - 2 * kLiveBoxOffset;

    // Brush, pen and font changes made for the box must not reach whatever is painted next.
    painter.save();
    QPainterPath box;
    box.addRoundedRect(QRectF(left, top, width, height), kLiveBoxCornerRadius, kLiveBoxCornerRadius);
    ShapePainting::Fill(painter, box, kLiveBoxColour);
    text.Draw(painter, QPointF(left + kLiveBoxOffset / 2, top + kLiveBoxOffset / 2), kLiveTextColour);
    painter.restore();
}

// The base has nothing to compute and reports success; kinds with results override this.
int CEngineMeasureObjectBase::CalcResultValue(int)
{
    return 1;
}

void CEngineMeasureObjectBase::AddResult(CEngineMeasureValueSet& value)
{
    for (CEngineMeasureValueSet& held : m_results)
        if (held.GetResultType() == value.GetResultType()) {
            // Overwritten in place, so a recalculated result keeps its index and its line in the
            // label.
            held = value;
            return;
        }
    m_results.push_back(value);
}

// When the type is not held, 0 is returned and the caller's value set stays unchanged.
int CEngineMeasureObjectBase::GetResultValue(int resultType, CEngineMeasureValueSet& out) const
{
    for (const CEngineMeasureValueSet& held : m_results)
        if (held.GetResultType() == resultType) {
            out = held;
            return 1;
        }
    return 0;
}

int CEngineMeasureObjectBase::GetResultValueIndex(int index, CEngineMeasureValueSet& out) const
{
    // The negative test has to come before the cast below, which would turn -1 into a huge index.
    if (index < 0 || index >= GetResultsCounts())
        return 0;
    out = m_results[static_cast<std::size_t>(index)];
    return 1;
}

int CEngineMeasureObjectBase::GetResultsCounts() const
{
    return static_cast<int>(m_results.size());
}

void CEngineMeasureObjectBase::RemoveAllResult()
{
    m_results.clear();
}

void CEngineMeasureObjectBase::RemoveAtResult(int index)
{
    // Later results move down by one, so a loop that removes several by index should run from the
    // last to the first. An index out of range is ignored.
    if (index >= 0 && index < GetResultsCounts())
        m_results.erase(m_results.begin() + index);
}

void CEngineMeasureObjectBase::RemoveTypeResult(int resultType)
{
    // Removing the first match is enough, because AddResult never stores a second result of the
    // same type.
    const auto found = std::find_if(m_results.begin(), m_results.end(), [resultType](const auto& held) {
        return held.GetResultType() == resultType;
    });
    if (found != m_results.end())
        m_results.erase(found);
}

int CEngineMeasureObjectBase::GetDefaultResultType() const
{
    return m_defaultResultType;
}

void CEngineMeasureObjectBase::SetDefaultResultType(int resultType)
{
    m_defaultResultType = resultType;
}

// Only stored here: UpdateResultDisplay goes by the visibility of each single result, not by this
// flag.
int CEngineMeasureObjectBase::IsVisibleResultValue() const
{
    return m_visibleResultValue;
}

void CEngineMeasureObjectBase::SetVisibleResultValue(int visible)
{
    m_visibleResultValue = visible;
}

void CEngineMeasureObjectBase::UpdateResultDisplay()
{
    std::wstring text;
    for (const CEngineMeasureValueSet& value : m_results) {
        if (value.IsVisible() != 1)
            continue;
        // The break goes before a line and only once there is text, so hidden results leave no
        // blank lines: hidden, A, B gives A and B with one break between. With nothing visible the
        // label text becomes empty.
        if (!text.empty())
            text += L"\r\n";
        text += ResultLine(value);
    }
    m_resultDisplay.SetResultString(text);
}

CEngineMeasureResultDisplayBase* CEngineMeasureObjectBase::GetResultDisplayPtr()
{
    // The label is a member, so the pointer is valid only as long as this object and must not be
    // deleted.
    return &m_resultDisplay;
}

int CEngineMeasureObjectBase::GetReferenceUse(int resultType)
{
    return Lookup(m_referenceUse, resultType);
}

void CEngineMeasureObjectBase::SetReferenceUse(int resultType, int use)
{
    // Storing 0 reads the same as never having set the type.
    m_referenceUse[resultType] = use;
}

double CEngineMeasureObjectBase::GetReferenceValue(int resultType)
{
    return Lookup(m_referenceValue, resultType);
}

void CEngineMeasureObjectBase::SetReferenceValue(int resultType, double value)
{
    m_referenceValue[resultType] = value;
}

// The use flag and the limit are kept apart, so switching a limit off does not lose its value.
int CEngineMeasureObjectBase::GetJudgmentLowerUse(int resultType)
{
    return Lookup(m_judgmentLowerUse, resultType);
}

void CEngineMeasureObjectBase::SetJudgmentLowerUse(int resultType, int use)
{
    m_judgmentLowerUse[resultType] = use;
}

int CEngineMeasureObjectBase::GetJudgmentUpperUse(int resultType)
{
    return Lookup(m_judgmentUpperUse, resultType);
}

void CEngineMeasureObjectBase::SetJudgmentUpperUse(int resultType, int use)
{
    m_judgmentUpperUse[resultType] = use;
}

void CEngineMeasureObjectBase::SetJudgmentLower(int resultType, double value)
{
    m_judgmentLower[resultType] = value;
}

double CEngineMeasureObjectBase::GetJudgmentLower(int resultType)
{
    return Lookup(m_judgmentLower, resultType);
}

void CEngineMeasureObjectBase::SetJudgmentUpper(int resultType, double value)
{
    m_judgmentUpper[resultType] = value;
}

double CEngineMeasureObjectBase::GetJudgmentUpper(int resultType)
{
    return Lookup(m_judgmentUpper, resultType);
}

void CEngineMeasureObjectBase::CloneFrom(CEngineMeasureObjectBase& source, CEngineDrawObjectBase* owner)
{
    // Without this test, cloning an object onto itself would clear the very list it is about to
    // copy.
    if (&source == this)
        return;
    m_results.clear();
    // Each result is taken by value, so giving it a new owner leaves the source's result alone.
    for (CEngineMeasureValueSet value : source.m_results) {
        // The copied result would otherwise still name the source's object as its owner.
        value.SetOwnerObject(owner);
        m_results.push_back(value);
    }
    m_defaultResultType = source.m_defaultResultType;
    m_visibleResultValue = source.m_visibleResultValue;
    // The maps are replaced whole, not merged: a setting present only in this object is gone
    // afterwards.
    m_referenceUse = source.m_referenceUse;
    m_referenceValue = source.m_referenceValue;
    m_judgmentLowerUse = source.m_judgmentLowerUse;
    m_judgmentUpperUse = source.m_judgmentUpperUse;
    m_judgmentLower = source.m_judgmentLower;
    m_judgmentUpper = source.m_judgmentUpper;
    // The label's draw state, box and text; its measurement stays this one.
    m_resultDisplay.CEngineDrawObjectBase::CloneFrom(*source.GetResultDisplayPtr());
    // The base-class copy above does not cover the box and the text, so they follow one by one.
    CKyRect box = source.m_resultDisplay.GetResultBox();
    m_resultDisplay.SetResultBox(box);
    m_resultDisplay.SetResultString(source.m_resultDisplay.GetResultString());
}
