#pragma once
// CEngineMeasureAlignManager: the alignments (work-piece coordinate systems)
// of one view. For a selection it offers the alignment kinds that suit it
// (only while the view shows live video), asks for the key-entered origin,
// and stores the new alignment record with the alignment data manager under
// the view's key, where it becomes the current one. It creates no drawable
// objects. It lives inside the constructed-measurement manager, which passes
// its live-video flag and image size on to it. The virtual operations are
// those of the object manager, in their order.

#include "Engine/Construct/EngineMeasureCombineOption.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Measure/EngineCastingMeasureObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CEngineDrawObjectBase;
class CEngineMeasureAlignObjectBase;
class CEngineMeasureObjectBase;

class ENGINE_API CEngineMeasureAlignManager : public CEngineObjectManager
{
public:
    // An axis whose two points lie closer than this gives no direction.
    static constexpr double kSamePoint = 1e-8;

    CEngineMeasureAlignManager();
    ~CEngineMeasureAlignManager() override;

    // Outside live video: returns at once, options untouched. Otherwise
    // options is emptied and gets one offer per kind that suits the sources,
    // in the order 11001 to 11007.
    void CanAlignObject(std::vector<CEngineCastingMeasureObject*>& sources,
                        std::vector<CEngineMeasureCombineOption>& options);
    // The key alignment (11007) asks for its origin and angle: the origin in
    // image pixels (Z in micrometres) is appended to the option's points and
    // the angle becomes its number; 1 when the dialog ended with OK. Without a
    // calibration node whose micrometres per pixel are positive and finite the
    // dialog is not shown and the answer is 0. Every other code: 1.
    int InquiryAlignOption(CEngineMeasureCombineOption& option);
    // Adds the new alignment for the view key and makes it current; created
    // and option stay as they are. Nothing happens for a code outside 11001 to
    // 11007, for a selection that code is not offered for, or for an axis of
    // no direction.
    void CreateAlignObject(std::vector<CEngineCastingMeasureObject*>& sources, CEngineMeasureCombineOption& option,
                           void* view, std::vector<CEngineDrawObjectBase*>& created);

    // The texts of the language library; "" for a code outside 11001 to 11007.
    static std::wstring GetAlignObjectName(CEngineMeasureCombineOption option);
    static std::wstring GetAlignObjectDescription(CEngineMeasureCombineOption option);
    // The icon's picture id; 0xFFFFFFFF for a code outside the table.
    static uint32_t GetAlignObjectUIResource(CEngineMeasureCombineOption option);

    // The measurement interface of an alignment object (11001 to 11007); null
    // for every other object and for null.
    static CEngineMeasureObjectBase* GetMeasureObjectBase(CEngineDrawObjectBase* object);

private:
    struct Prototypes;
    CEngineMeasureAlignObjectBase* PrototypeOf(int type) const;

    std::unique_ptr<Prototypes> m_prototypes;
};
