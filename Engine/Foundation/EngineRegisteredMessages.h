#pragma once
// The registered window messages of the engine library. Each name is
// registered (KyUi::RegisterWindowMessage) when the library loads; a host that
// registers the same name gets the same id. No window of the engine handles
// any of them: they are offered to hosts.
//
// | name                          | sender, delivery                          | wParam     | lParam            |
// | ...HISTOGRAMSLIDER_MOVING     | histogram slider while a thumb is dragged, | control id | the dragged       |
// |                               | posted to the slider's parent              |            | thumb's position  |
// | ...HISTOGRAMSLIDER_MOVED      | histogram slider at a release and after a  | control id | main position     |
// |                               | handled key, posted to its parent          |            |                   |
// | ...SELECT_DRAWOBJECT_MESSAGE, | the input manager's selection, sent to its | 0          | 0                 |
// | ...UNSELECT_DRAWOBJECT_MESSAGE| message window                             |            |                   |
// | ...AOI_UPDATE_MESSAGE         | the particle-analysis tool, posted to its  | 0          | 0                 |
// |                               | area-of-interest dialog                    |            |                   |

#include <array>

inline constexpr const wchar_t* kHistogramSliderMovingName = L"ENGINE_CUSTOMINTERFACE_HISTOGRAMSLIDER_MOVING";
inline constexpr const wchar_t* kHistogramSliderMovedName = L"ENGINE_CUSTOMINTERFACE_HISTOGRAMSLIDER_MOVED";
inline constexpr const wchar_t* kSelectDrawObjectName = L"ENGINE_INPUT_MANAGER_SELECT_DRAWOBJECT_MESSAGE";
inline constexpr const wchar_t* kUnselectDrawObjectName = L"ENGINE_INPUT_MANAGER_UNSELECT_DRAWOBJECT_MESSAGE";
inline constexpr const wchar_t* kParticleAnalysisAoiUpdateName = L"ENGINE_INPUT_PARTICLEANALYSIS_AOI_UPDATE_MESSAGE";

inline constexpr std::array<const wchar_t*, 5> kEngineRegisteredMessageNames = {
    kHistogramSliderMovingName, kHistogramSliderMovedName, kSelectDrawObjectName, kUnselectDrawObjectName,
    kParticleAnalysisAoiUpdateName,
};

