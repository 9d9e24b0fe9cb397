#pragma once
// CEngineMeasureCombineManager: the constructed measurements and alignments
// of one view. A host drives it in this order: CanCombineObject lists what a
// selection of measurements allows, SelectCombineUI lets the user pick one
// (or the delete command), InquiryCombineOption asks for the pick's values,
// CreateCombineObject makes the objects, which the host then adds to the
// object manager it draws. Alignment codes go to the embedded alignment
// manager, which gets this manager's live-video flag and image size. One
// prototype of each construction serves only the offers. The virtual
// operations are those of the object manager, in their order.

#include "Engine/Construct/EngineMeasureAlignManager.h"
#include "Engine/Construct/EngineMeasureCombineOption.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Measure/EngineCastingMeasureObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CEngineDrawObjectBase;
class CEngineMeasureObjectBase;

class ENGINE_API CEngineMeasureCombineManager : public CEngineObjectManager
{
public:
    // A rotation of the current alignment within this many degrees of 0 is none.
    static constexpr double kNoAngle = 1e-8;

    CEngineMeasureCombineManager();
    ~CEngineMeasureCombineManager() override;

    // Stores the flag and passes it on to the alignment manager.
    void SetLiveVideoView(int live) override;
    // Stored and passed on, so that the key alignment converts at the view's size.
    void SetImgWidth(int width) override;
    void SetImgHeight(int height) override;

    // Empties options, then appends the alignments (live video only), the
    // constructions that apply and, for a selection while a calibration node
    // is current and the unit is not pixels, the offset copy.
    void CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          std::vector<CEngineMeasureCombineOption>& options);
    // The selection pop-up: 0 for the delete command, i + 1 for option i, -1
    // when it closes without a pick.
    int SelectCombineUI(std::vector<CEngineMeasureCombineOption>& options);
    // Asks for the values the option needs and writes them into it; 1 to go
    // on, 0 when the user cancelled.
    int InquiryCombineOption(CEngineMeasureCombineOption& option);
    // Appends the constructed objects to created (the caller owns them); view
    // is the alignment data manager's key of the view. option gets back the
    // working copy the calculations filled.
    void CreateCombineObject(std::vector<CEngineCastingMeasureObject*>& sources, CEngineMeasureCombineOption& option,
                             void* view, std::vector<CEngineDrawObjectBase*>& created);

    // The texts of the language library ("" when missing); alignment codes
    // answered by the alignment manager.
    static std::wstring GetCombineObjectName(CEngineMeasureCombineOption option);
    static std::wstring GetCombineObjectDescription(CEngineMeasureCombineOption option);
    // The icon's picture id; 0xFFFFFFFF for an unknown code.
    static uint32_t GetCombineObjectUIResource(CEngineMeasureCombineOption option);

    // The measurement interface of a constructed measurement (10001 to 10015)
    // or an alignment object (11001 to 11007); null for every other object and for null.
    static CEngineMeasureObjectBase* GetMeasureObjectBase(CEngineDrawObjectBase* object);

    CEngineMeasureAlignManager& GetAlignManager() { return m_alignManager; }

private:
    struct Prototypes;
    // A new object of a construction's class, owned by this manager and named.
    CEngineDrawObjectBase* NewConstruction(int type, const CEngineMeasureCombineOption& named);
    // Calculates it; appended when it answers non-zero, else deleted.
    void CalcAndKeep(CEngineDrawObjectBase* object, std::vector<CEngineCastingMeasureObject*>& sources,
                     CEngineMeasureCombineOption& option, std::vector<CEngineDrawObjectBase*>& created);
    void CreateOffsetCopies(std::vector<CEngineCastingMeasureObject*>& sources, CEngineMeasureCombineOption& option,
                            void* view, std::vector<CEngineDrawObjectBase*>& created);

    std::unique_ptr<Prototypes> m_prototypes;
    // Last member, so that it goes first.
    CEngineMeasureAlignManager m_alignManager;
};
