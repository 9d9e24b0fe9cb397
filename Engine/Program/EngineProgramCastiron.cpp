/*
 * Runs the graphite analysis as a chain: holes are filled in the caller's buffer, the buffer is
 * labelled, each accepted label becomes a measured object in the manager, and the manager's
 * cast-iron objects then get a group. Size classes and the shape factor are fixed when an object
 * is made, but its group depends on the standard set at the time of the run. MakeClasses and
 * AssignClasses both branch on that standard and must agree on the number and order of classes.
 */
#include "Engine/Program/EngineProgramCastiron.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Calibration/EngineCalibrationNode.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/ImageProcess/EngineImageProcessLabeling.h"
#include "Engine/ImageProcess/HoleFiller.h"
#include "Engine/ImageProcess/LabelMask.h"
#include "Engine/Program/EngineMeasureProgramObjectCastiron.h"
#include "Engine/Program/EngineProgramArchive.h"
#include "Engine/Program/EngineProgramTablesReport.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

// The six form classes' names: the Roman numerals one to six.
constexpr const wchar_t* kFormClassNames[] = {L"\u2160", L"\u2161", L"\u2162", L"\u2163", L"\u2164", L"\u2165"};
constexpr const wchar_t* kSizeClassNames[] = {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"};
constexpr const wchar_t* kNodular = L"Nodular";
constexpr const wchar_t* kNonNodular = L"Non-Nodular";

// Size value M of a particle: its largest dimension at x100, in millimetres.
double SizeValue(double micrometresPerPixel, double diameterPixels)
{
    // One pixel of u micrometres appears as u / 10 millimetres at x100. With u = 0.5 and D = 200
    // the particle is 100 micrometres long, and M = 0.5 x 200 / 10 = 10.
    return micrometresPerPixel * diameterPixels / 10.0;
}

bool IsFormClassStandard(int standard)
{
    return standard == 0 || standard == 1 || standard == 5;
}

// A colour channel of 0..1 as a byte, truncated.
uint32_t ChannelByte(float channel)
{
    const float scaled = channel * 255.0f;
    // Written as a negated test so that NaN gives 0 as well as negative values; 0.5 becomes 127.5
    // and then 127.
    if (!(scaled > 0.0f))
        return 0;
    return static_cast<uint32_t>(std::min(scaled, 255.0f));
}

uint32_t ToColorRef(const D3DCOLORVALUE& colour)
{
    // Red goes into the lowest byte, as a COLORREF needs; alpha is dropped.
    return ChannelByte(colour.r) | (ChannelByte(colour.g) << 8) | (ChannelByte(colour.b) << 16);
}

// Index (0 first) of the class of a size class 1 to 8.
std::size_t SizeClassIndex(int sizeClass)
{
    // The result indexes the class list unchecked, so a size outside the range must stop here.
    if (sizeClass < 1 || sizeClass > CEngineProgramCastiron::kSizeClassCount)
        throw std::invalid_argument("cast-iron object with a size class outside 1 to 8");
    return static_cast<std::size_t>(sizeClass - 1);
}

std::vector<D3DCOLORVALUE> DefaultFormColors()
{
    return {{1.0f, 0.0f, 0.0f, 1.0f},
            {1.0f, 0.647058845f, 0.0f, 1.0f},
            {1.0f, 1.0f, 0.0f, 1.0f},
            {0.0f, 0.501960814f, 0.0f, 1.0f},
            {0.0f, 0.0f, 1.0f, 1.0f},
            {0.0f, 0.0f, 0.501960814f, 1.0f},
            {1.0f, 0.0f, 1.0f, 1.0f},
            {0.980392158f, 0.501960814f, 0.447058827f, 1.0f}};
}

} // namespace

CEngineProgramCastiron::CEngineProgramCastiron() : m_labeling(std::make_unique<CEngineImageProcessLabeling>())
{
    DefaultProperty();
}

// The copy gets a new labeller, because the labeller holds the working data of a run and not a
// setting.
CEngineProgramCastiron::CEngineProgramCastiron(const CEngineProgramCastiron& other)
    : CEngineProgramReportOptions(other), CEngineProgramAnimateSteps(other), m_fillHoles(other.m_fillHoles),
      m_8Neighbors(other.m_8Neighbors), m_minObjectSize(other.m_minObjectSize), m_standard(other.m_standard),
      m_rangeEasyModeBright(other.m_rangeEasyModeBright), m_formColors(other.m_formColors),
      m_labeling(std::make_unique<CEngineImageProcessLabeling>())
{
}

CEngineProgramCastiron& CEngineProgramCastiron::operator=(const CEngineProgramCastiron& other)
{
    if (this == &other)
        return *this;
    CEngineProgramReportOptions::operator=(other);
    CEngineProgramAnimateSteps::operator=(other);
    m_fillHoles = other.m_fillHoles;
    m_8Neighbors = other.m_8Neighbors;
    m_minObjectSize = other.m_minObjectSize;
    m_standard = other.m_standard;
    m_rangeEasyModeBright = other.m_rangeEasyModeBright;
    m_formColors = other.m_formColors;
    return *this;
}

// Defined here, where the labeller's type is complete, as its unique_ptr needs; the header only
// declares that type.
CEngineProgramCastiron::~CEngineProgramCastiron() = default;

// Resets the six settings of this class only; report options and animation steps keep their
// values.
void CEngineProgramCastiron::DefaultProperty()
{
    m_fillHoles = 1;
    m_8Neighbors = 0;
    m_minObjectSize = 10;
    m_standard = kStandardKSD4302;
    m_rangeEasyModeBright = 0;
    m_formColors = DefaultFormColors();
}

int CEngineProgramCastiron::WriteProperty(const wchar_t* name) const
{
    return EngineProgramArchive::Write(name, kDefaultName, *this);
}

int CEngineProgramCastiron::ReadProperty(const wchar_t* name)
{
    // The size standards use eight colours, one per class, so a shorter stored list is refused
    // here before MakeClasses could run out of colours.
    return EngineProgramArchive::Read(name, kDefaultName, *this, [](const CEngineProgramCastiron& read) {
        return read.m_formColors.size() >= static_cast<std::size_t>(kFormColorCount);
    });
}

int CEngineProgramCastiron::ASTMA247SizeClass(double m)
{
    // The bounds fall and are exclusive: M = 10 first exceeds 8, the fourth bound, and gives class
    // 4, while M = 64 gives class 2. Values up to 1, and NaN, end in class 8.
    constexpr double bounds[] = {64, 32, 16, 8, 4, 2, 1};
    for (int i = 0; i < 7; ++i)
        if (m > bounds[i])
            return i + 1;
    return 8;
}

int CEngineProgramCastiron::ISO945SizeClass(double m)
{
    // Here a bound belongs to the larger size, unlike in ASTMA247SizeClass: M = 100 gives class 1.
    // M = 10 first reaches 6, the fifth bound, and gives class 5.
    constexpr double bounds[] = {100, 50, 25, 12, 6, 3, 1.5};
    for (int i = 0; i < 7; ++i)
        if (m >= bounds[i])
            return i + 1;
    return 8;
}

int CEngineProgramCastiron::KSD4302FormClass(double c)
{
    // The bounds rise, so class 6 is the roundest: c = 50 is first below 66 and gives 4, and c =
    // 83 already gives 6.
    constexpr double bounds[] = {15, 28, 48, 66, 83};
    for (int i = 0; i < 5; ++i)
        if (c < bounds[i])
            return i + 1;
    return 6;
}

int CEngineProgramCastiron::ASTMA247FormClass(double c)
{
    // The numbering runs against KSD4302FormClass: form 1 is the roundest and form 7 the least
    // round. c = 91 gives 2 because the bounds are exclusive.
    constexpr double bounds[] = {91, 80, 69, 47, 28, 15};
    for (int i = 0; i < 6; ++i)
        if (c > bounds[i])
            return i + 1;
    return 7;
}

int CEngineProgramCastiron::ISO945FormClass(double c)
{
    return KSD4302FormClass(c);
}

bool CEngineProgramCastiron::IsASTME2567Nodular(double shapeFactor)
{
    // A factor of exactly 0.5 counts as non-nodular.
    return shapeFactor > 0.5;
}

int CEngineProgramCastiron::DoRun(CKyImage* image, unsigned char* buffer, int width, int height, double pixelArea,
                                  double aoiArea, CEngineObjectManager* manager)
{
    // These checks and the calibration checks come before the first write to the buffer, so a run
    // that returns 0 leaves buffer and manager unchanged.
    if (buffer == nullptr || manager == nullptr || width <= 0 || height <= 0)
        return 0;
    const CEngineCalibrationNode* node = EngineCalibrationManager()->GetCurrentCalibrationNode();
    if (node == nullptr)
        return 0;
    const double upp = node->GetUPP(width, height);
    // The scale goes into every size value M; NaN, infinity or a value not above 0 would make the
    // size classes meaningless.
    if (!std::isfinite(upp) || upp <= 0.0)
        return 0;

    // Must come before labelling, so that the pixels of filled holes count towards the particle's
    // area and mask.
    if (m_fillHoles)
        FillHoles(buffer, width, height);
    const int labels = m_labeling->DoLabeling(buffer, width, height,
                                              m_8Neighbors ? CEngineImageProcessLabeling::kEightNeighbours
                                                           : CEngineImageProcessLabeling::kFourNeighbours,
                                              0);
    MakeObjects(labels, image, width, height, pixelArea, aoiArea, upp, *manager);
    // Counts everything in the manager, also objects from before this run. An empty manager is
    // still a successful run.
    if (manager->GetObjectsCount() < 1)
        return 1;
    // Objects that were already in the manager are classed again too, so all its cast-iron objects
    // follow the current standard.
    AssignClasses(MakeClasses(), *manager);
    return 1;
}

void CEngineProgramCastiron::FillHoles(unsigned char* buffer, int width, int height) const
{
    // The result of flood-filling the border's background and turning the
    // rest to foreground, found in one pass.
    HoleFiller().Fill(buffer, width, height);
}

void CEngineProgramCastiron::MakeObjects(int count, CKyImage* image, int width, int height, double pixelArea,
                                         double aoiArea, double upp, CEngineObjectManager& manager)
{
    const int* labels = m_labeling->GetLabelingMap();
    if (labels == nullptr)
        return;
    // Particle labels start at 1, hence the inclusive upper end.
    for (int label = 1; label <= count; ++label) {
        const int pixels = m_labeling->GetPixelCount(label);
        // The minimum is compared as an area, not as a pixel count: with a minimum of 10 and a
        // pixel area of 0.25, 40 pixels are kept and 39 (9.75) are dropped. Particles at the
        // border are left out, since the picture may show only part of them.
        if (m_minObjectSize > pixels * pixelArea || m_labeling->IsTouchBorder(label))
            continue;
        const CKyRect bound = m_labeling->GetLabelBound(label);
        const int left = static_cast<int>(bound.GetLeft());
        const int top = static_cast<int>(bound.GetTop());
        const int right = static_cast<int>(bound.GetRight());
        const int bottom = static_cast<int>(bound.GetBottom());
        // All four sides are inclusive, so right may be at most width - 1 and bottom at most
        // height - 1. The mask is cut from the label map with these values and must stay inside
        // it.
        if (left < 0 || top < 0 || right >= width || bottom >= height || right < left || bottom < top)
            continue;

        auto object = std::make_unique<CEngineMeasureProgramObjectCastiron>();
        object->SetPixelBuffer(LabelMask::Make(labels, width, label, left, top, right, bottom));
        object->SetObjectBound(bound);
        object->SetPixelCount(pixels);
        object->SetAoiArea(aoiArea);
        object->SetSourceImage(image);
        object->SetProgramCastiron(this);
        // The setters above supply what the object is measured from, so they come first. An object
        // that does not complete is freed here and never reaches the manager.
        if (!object->Completion())
            continue;
        CEngineMeasureValueSet diameterResult;
        object->GetResultValue(CEngineMeasureProgramObjectCastiron::kResultLargestDiameter, diameterResult);
        const double diameter = diameterResult.GetDoubleValue(0, nullptr);
        const double m = SizeValue(upp, diameter);
        object->SetASTMA247Size(ASTMA247SizeClass(m));
        object->SetISO945Size(ISO945SizeClass(m));
        // Share of the circle over the largest diameter that the particle covers: 942 pixels with
        // a diameter of 40 give 942 / 1256.6, about 0.75, which is nodular.
        object->SetASTME2567ShapeFactor(pixels / (std::numbers::pi * 0.25 * diameter * diameter));
        // From here on the manager holds the object, so the unique_ptr must give it up.
        manager.AddObject(object.release());
    }
}

std::vector<CEngineProgramBaseGroupNode> CEngineProgramCastiron::MakeClasses() const
{
    // The order of the names is the class index that AssignClasses uses. A standard that matches
    // no branch leaves the list empty.
    std::vector<const wchar_t*> names;
    if (IsFormClassStandard(m_standard))
        names.assign(std::begin(kFormClassNames), std::end(kFormClassNames));
    else if (m_standard == kStandardASTMA247 || m_standard == kStandardISO945)
        names.assign(std::begin(kSizeClassNames), std::end(kSizeClassNames));
    else if (m_standard == kStandardASTME2567)
        names = {kNodular, kNonNodular};
    std::vector<CEngineProgramBaseGroupNode> classes;
    classes.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The host can shorten the colour list through GetFormColorArray, so its length is checked
        // here again. Only as many colours are needed as the standard has classes: six, eight or
        // two.
        if (i >= m_formColors.size())
            throw std::invalid_argument("cast-iron class without a form colour");
        // Each node gets a new UID, so the classes of two runs differ in UID even under the same
        // standard.
        CEngineProgramBaseGroupNode node;
        node.SetName(names[i]);
        node.SetColor(ToColorRef(m_formColors[i]));
        classes.push_back(node);
    }
    return classes;
}

void CEngineProgramCastiron::AssignClasses(const std::vector<CEngineProgramBaseGroupNode>& classes,
                                           CEngineObjectManager& manager) const
{
    const int count = manager.GetObjectsCount();
    for (int i = 0; i < count; ++i) {
        CEngineDrawObjectBase* drawn = nullptr;
        // Positions that yield no object are skipped.
        if (!manager.GetObjectW(i, drawn))
            continue;
        // Objects of other kinds keep their own classes.
        auto* object = dynamic_cast<CEngineMeasureProgramObjectCastiron*>(drawn);
        if (object == nullptr)
            continue;
        CEngineMeasureValueSet circularityResult;
        object->GetResultValue(CEngineMeasureProgramObjectCastiron::kResultCircularity, circularityResult);
        const double c = circularityResult.GetDoubleValue(0, nullptr);

        if (IsFormClassStandard(m_standard)) {
            const int form = KSD4302FormClass(c);
            // Each object owns a copy of its class. Copies keep the UID, so objects of one class
            // can be recognised by it. The index stays in range because the form is 1 to 6 and
            // this standard has six classes.
            object->SetGroup(std::make_unique<CEngineProgramBaseGroupNode>(classes[static_cast<std::size_t>(form - 1)]));
            object->SetKSD4302FormType(form);
        } else if (m_standard == kStandardASTMA247) {
            object->SetGroup(
                std::make_unique<CEngineProgramBaseGroupNode>(classes[SizeClassIndex(object->GetASTMA247Size())]));
            // The group follows the size, while the form is stored beside it; under this standard
            // the form type runs from 1 to 7 with 1 the roundest, so it can only be read together
            // with the standard.
            object->SetKSD4302FormType(ASTMA247FormClass(c));
        } else if (m_standard == kStandardASTME2567) {
            const bool nodular = IsASTME2567Nodular(object->GetASTME2567ShapeFactor());
            // Relies on MakeClasses listing the nodular class first. The form type is not set
            // under this standard.
            object->SetGroup(std::make_unique<CEngineProgramBaseGroupNode>(classes[nodular ? 0 : 1]));
        } else if (m_standard == kStandardISO945) {
            object->SetGroup(
                std::make_unique<CEngineProgramBaseGroupNode>(classes[SizeClassIndex(object->GetISO945Size())]));
            object->SetKSD4302FormType(ISO945FormClass(c));
        } else {
            // With any other standard the class list is empty and must not be indexed; each object
            // gets a nameless group with colour 0 and a UID of its own.
            object->SetGroup(std::make_unique<CEngineProgramBaseGroupNode>());
        }
    }
}

void CEngineProgramCastiron::SendExcel(CEngineReportCtrl* first, CEngineReportCtrl* second, const wchar_t* file,
                                       const wchar_t* picture1, const wchar_t* picture2)
{
    EngineProgramTablesReport::Send(kSheetName, first, second, file, picture1, picture2);
}
