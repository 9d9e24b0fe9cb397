/*
 * Maps type numbers to display names and draw objects to their measurement side. Both name lookups
 * first find a string id and then share ResourceString, which turns a missing id or missing
 * resources into an empty name. The object lookup tests the type number before casting.
 */
#include "Engine/Measure/EngineMeasureManager.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureTypes.h"

namespace T = EngineMeasureType;

namespace {

std::wstring ResourceString(int id)
{
    if (id == 0)
        return {};
    CEngineResourceManager* resources = EngineResourceManager();
    return resources ? resources->GetResourceString(id) : std::wstring();
}

// The string id of a result name; 0 for none. Runs of consecutive types have
// consecutive ids.
int ResultNameId(int type)
{
    // A closed range of result types and the string id of its first member.
    struct Run
    {
        int first;
        int last;
        int firstId;
    };
    static constexpr Run kRuns[] = {
        {1, 4, 8023},   {5, 6, 8231},   {7, 12, 8027},  {13, 13, 8270},   {14, 19, 8035},   {20, 23, 8217},
        {24, 25, 8249}, {26, 30, 8155}, {91, 91, 8137}, {101, 117, 8138}, {118, 122, 8155}, {123, 139, 8160},
    };
    // The runs do not overlap, so their order does not matter. Type 9 falls in the run from 7 and
    // gives 8027 + 2 = 8029; type 31 lies in a gap and gives 0. Types 28 and 120 both give 8157,
    // as two runs share their ids.
    for (const Run& run : kRuns)
        if (type >= run.first && type <= run.last)
            return run.firstId + (type - run.first);
    return 0;
}

} // namespace

CEngineMeasureManager::~CEngineMeasureManager() = default;

// Type 1101 has no case and so no name, although GetMeasureObjectBase accepts it.
std::wstring CEngineMeasureManager::GetObjectName(int type)
{
    switch (type) {
    case T::kPoint:
        return ResourceString(8017);
    case T::kLine:
        return ResourceString(8018);
    case T::kCircle:
        return ResourceString(8019);
    case T::kEllipse:
        return ResourceString(8221);
    case T::kPolyline:
        return ResourceString(8022);
    case T::kPolygon:
        return ResourceString(8021);
    case T::kRectangle:
        return ResourceString(8239);
    case T::kArc:
        return ResourceString(8020);
    case T::kProgramObject:
        return ResourceString(8131);
    default:
        return {};
    }
}

std::wstring CEngineMeasureManager::GetResultName(int resultType)
{
    return ResourceString(ResultNameId(resultType));
}

CEngineMeasureObjectBase* CEngineMeasureManager::GetMeasureObjectBase(CEngineDrawObjectBase* object)
{
    if (object == nullptr)
        return nullptr;
    const int type = object->GetType();
    const bool shape = type >= T::kPoint && type <= T::kArc;
    const bool program = type >= T::kProgramObject && type <= T::kProgramObjectLast;
    // Constructed measurements and alignments end here with null; CEngineMeasureCombineManager
    // answers for those.
    if (!shape && !program)
        return nullptr;
    // The two bases are siblings: only the object's own type knows the way.
    return dynamic_cast<CEngineMeasureObjectBase*>(object);
}
