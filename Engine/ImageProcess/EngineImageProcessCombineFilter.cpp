// The combiner's driving of its frequency-domain object: the mask builders,
// filtering of one frame, all frames or the mean of the stack, output of the
// transform results, and the editing layer of an interactive filter editor
// that re-filters the stored spectra after a parameter change.

#include "Engine/ImageProcess/EngineImageProcessCombine.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

// Sub-modes of the editor: its own views 1 .. 9, the brightness view and the
// threshold view.
constexpr int kBrightnessView = 10;
constexpr int kThresholdView = 11;
// The last of the editor's own views. Leaving it with brightness output leads to the end of the
// function's own range, while the other own views lead to the brightness view.
constexpr int kPreviousView = 9;
// Filter codes lie in this range.
constexpr int kFirstCode = 64;
// EditView uses this range to tell a filter's code from other commands, so it returns only to a
// real filter.
constexpr int kLastCode = 79;

// The parameters of each editing function's last run, shared by all
// combiners of the process, so that an unchanged edit does not filter again.
using EditValues = std::array<float, 3>;
// Indexes LastEdits::values. kEditFunctions must stay last because it gives the array its size.
enum EditFunction
{
    kEditLowpass,
    kEditHighpass,
    kEditBandpass,
    kEditBandstop,
    kEditButterworth,
    kEditFunctions,
};

// The lock guards every read and write of values, since combiners on different threads reach the
// same object.
struct LastEdits
{
    std::mutex lock;
    std::array<EditValues, kEditFunctions> values{};
};

LastEdits& Edits()
{
    // A local static is built once, on the first call, even when several threads arrive together.
    static LastEdits edits;
    return edits;
}

} // namespace

// One editing function: its sub-modes m .. n, its filter code and mask, and
// whether an unfiltered edit shows the mask.
struct CEngineImageProcessCombine::EditRange
{
    int function;
    // Sub-modes outside first .. last are moved back to one of the two ends by EditWith.
    int first;
    int last;
    int code;
    // Read only while filtering is off. If false, such an edit rebuilds the mask but leaves slot
    // 100 untouched.
    bool showMask;
};

// --- masks -----------------------------------------------------------------------------

int CEngineImageProcessCombine::BuildMask(int subMode, int code, void (CEngineImageProcessCombineDFT::*build)(float*))
{
    if (!Loaded())
        return 0;
    m_subMode = subMode;
    m_dft.m_filteringOn = 1;
    m_filterCode = code;
    m_currentCommand = code;
    // Makes the next EditWith forget the values of the last run, so the first edit after a new
    // mask is never skipped as unchanged.
    m_firstEdit = 1;
    CombineSlotHold mask(*this, kSlotDftFilter, CombineSlotHold::Write);
    if (!mask)
        return -4;
    (m_dft.*build)(mask.Floats());
    return 1;
}

// Starts at sub-mode 1, unlike the other four builders, which start at 2.
int CEngineImageProcessCombine::ImmediateLowpass()
{
    return BuildMask(1, kCodeLowpass, &CEngineImageProcessCombineDFT::Low);
}

int CEngineImageProcessCombine::ImmediateHighpass()
{
    return BuildMask(2, kCodeHighpass, &CEngineImageProcessCombineDFT::High);
}

int CEngineImageProcessCombine::ImmediateBandpass()
{
    return BuildMask(2, kCodeBandpass, &CEngineImageProcessCombineDFT::Pass);
}

int CEngineImageProcessCombine::ImmediateBandstop()
{
    return BuildMask(2, kCodeBandstop, &CEngineImageProcessCombineDFT::Stop);
}

int CEngineImageProcessCombine::ImmediateButterworth()
{
    return BuildMask(2, kCodeButterworth, &CEngineImageProcessCombineDFT::Butterworth);
}

// The mask of a filter code into slot 111, leaving the editing state alone;
// any other code keeps the mask there.
int CEngineImageProcessCombine::RebuildMask(int code)
{
    void (CEngineImageProcessCombineDFT::*build)(float*) = nullptr;
    // The builder is chosen before the slot is held, so an unknown code returns 1 without touching
    // the mask.
    switch (code) {
    case kCodeLowpass: build = &CEngineImageProcessCombineDFT::Low; break;
    case kCodeHighpass: build = &CEngineImageProcessCombineDFT::High; break;
    case kCodeBandpass: build = &CEngineImageProcessCombineDFT::Pass; break;
    case kCodeBandstop: build = &CEngineImageProcessCombineDFT::Stop; break;
    case kCodeButterworth: build = &CEngineImageProcessCombineDFT::Butterworth; break;
    default: return 1;
    }
    CombineSlotHold mask(*this, kSlotDftFilter, CombineSlotHold::Write);
    if (!mask)
        return -4;
    (m_dft.*build)(mask.Floats());
    return 1;
}

// Keeps the parameters and the code but not the mask itself, which RestoreFilter computes again.
// The initialiser order must match the members of FilterState.
CEngineImageProcessCombine::FilterState CEngineImageProcessCombine::SaveFilter() const
{
    return FilterState{m_dft.m_low,       m_dft.m_high,      m_dft.m_outputMode, m_dft.m_butterworthOrder,
                       m_dft.m_butterworthCutoff, m_dft.m_bandWidth, m_filterCode};
}

// The saved parameters, and the saved filter's mask built again.
int CEngineImageProcessCombine::RestoreFilter(const FilterState& state)
{
    m_dft.m_low = state.low;
    m_dft.m_high = state.high;
    m_dft.m_outputMode = state.outputMode;
    m_dft.m_butterworthOrder = state.butterworthOrder;
    m_dft.m_butterworthCutoff = state.butterworthCutoff;
    m_dft.m_bandWidth = state.bandWidth;
    m_filterCode = state.filterCode;
    // The parameters are put back first, so the builder runs with them in place. Going through the
    // Immediate functions also turns filtering on, sets the sub-mode and current command, and
    // marks the next edit as the first.
    switch (state.filterCode) {
    case kCodeHighpass: return ImmediateHighpass();
    case kCodeBandpass: return ImmediateBandpass();
    case kCodeBandstop: return ImmediateBandstop();
    case kCodeButterworth: return ImmediateButterworth();
    case kCodeLowpass: return ImmediateLowpass();
    // With any other code only the parameters and the code come back; slot 111 keeps whatever mask
    // it has.
    default: return 1;
    }
}

// --- filtering ---------------------------------------------------------------------------

int CEngineImageProcessCombine::TransformColourIn()
{
    CombineColourArrays arrays(*this, CombineSlotHold::Write);
    if (!arrays)
        return -4;
    m_dft.TransformIn(arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    return 1;
}

// Copies the unfiltered spectra aside, because filtering overwrites the working arrays. The loop
// relies on the red, green and blue slots having consecutive numbers, in the working set and the
// store alike.
int CEngineImageProcessCombine::StoreColourSpectra()
{
    for (int k = 0; k < 3; ++k)
        if (!CopyBuffer(kSlotDftRed + k, kSlotDftRedStore + k))
            return -4;
    // The flags change only after all three copies succeeded, so a failed copy does not announce a
    // new store.
    m_dft.m_storedColour = 1;
    m_dft.m_storedSingle = 0;
    return 1;
}

// Brings back the data only. The flags telling what the arrays hold are left to the caller, which
// must set them before output.
int CEngineImageProcessCombine::RestoreStoredSpectra()
{
    for (int k = 0; k < 3; ++k)
        if (!CopyBuffer(kSlotDftRedStore + k, kSlotDftRed + k))
            return -4;
    return 1;
}

// The colour spectra times the mask, back to pixels in outputSlot.
int CEngineImageProcessCombine::FilterColourOut(int outputSlot)
{
    CombineColourArrays arrays(*this, CombineSlotHold::Write);
    CombineSlotHold mask(*this, kSlotDftFilter, CombineSlotHold::Read);
    CombineSlotHold out(*this, outputSlot, CombineSlotHold::Write);
    if (!arrays || !mask || !out)
        return -4;
    // The three steps work in place on the same arrays, so the spectra are gone afterwards. A
    // further filtering has to begin with RestoreStoredSpectra.
    m_dft.Filter(mask.Floats(), arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    m_dft.TransformOut(arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    m_dft.Out3(out.Words(), arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    return 1;
}

// Runs one picture through the whole chain with the mask already in slot 111. The input is read
// completely before the output is written, so both pointers may name the same picture, as in
// filteractiveframe. Nothing is copied to the store slots here.
int CEngineImageProcessCombine::filterframe(const uint32_t* frame, uint32_t* output)
{
    if (!Loaded())
        return 0;
    CombineColourArrays arrays(*this, CombineSlotHold::Write);
    CombineSlotHold mask(*this, kSlotDftFilter, CombineSlotHold::Read);
    if (!arrays || !mask)
        return -4;
    m_dft.In3(frame, arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    m_dft.TransformIn(arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    m_dft.Filter(mask.Floats(), arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    m_dft.TransformOut(arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    m_dft.Out3(output, arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    m_currentCommand = kCommandNone;
    return 1;
}

int CEngineImageProcessCombine::filteractiveframe()
{
    if (!Loaded())
        return 0;
    // The frame is both source and target, hence a write hold; its original pixels are replaced.
    CombineSlotHold frame(*this, m_activeFrame, CombineSlotHold::Write);
    if (!frame)
        return -4;
    return filterframe(frame.Words(), frame.Words());
}

int CEngineImageProcessCombine::filterallframes()
{
    if (!Loaded())
        return 0;
    m_currentCommand = kCommandAllFrames;
    // Taken before the loop, so an unavailable mask ends the call before any frame has been
    // changed. filterframe takes its own read hold on the same slot inside the loop.
    CombineSlotHold mask(*this, kSlotDftFilter, CombineSlotHold::Read);
    if (!mask)
        return -4;
    // Walks a copy of the list, so a change to m_frameList during the loop cannot upset the
    // iteration.
    for (const int frame : std::vector<int>(m_frameList)) {
        // The active frame moves along with the loop and stays on the last frame handled; it is
        // not put back.
        m_activeFrame = frame;
        if (const int r = filteractiveframe(); r != 1)
            return r;
    }
    m_currentCommand = kCommandNone;
    // Clears the filter code as well, so a later rework_filter finds no filter to edit.
    m_filterCode = kCommandNone;
    return 1;
}

// The mean of the listed frames (less each channel's minimum), filtered into
// slot 100.
int CEngineImageProcessCombine::FilterStack()
{
    if (!Loaded())
        return 0;
    m_dft.Reset(m_nW, m_nH);
    // One step of the mean. A negative frame number means a step without a picture. The calls must
    // come in the order mode 0 once, mode 1 for each frame, mode -1 once, and the partial result
    // stays in the colour arrays between them.
    const auto accumulate = [this](int frame, int mode) {
        CombineColourArrays arrays(*this, CombineSlotHold::Write);
        if (!arrays)
            return -4;
        if (frame < 0) {
            m_dft.InStack(nullptr, mode, arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
            return 1;
        }
        CombineSlotHold picture(*this, frame, CombineSlotHold::Read);
        if (!picture)
            return -4;
        m_dft.InStack(picture.Words(), mode, arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
        return 1;
    };
    if (const int r = accumulate(-1, 0); r != 1)
        return r;
    for (const int frame : std::vector<int>(m_frameList))
        if (const int r = accumulate(frame, 1); r != 1)
            return r;
    if (const int r = accumulate(-1, -1); r != 1)
        return r;
    if (const int r = TransformColourIn(); r != 1)
        return r;
    // Stored before FilterColourOut multiplies the arrays by the mask, so that Refilter and the
    // editor can start again from unfiltered spectra.
    if (const int r = StoreColourSpectra(); r != 1)
        return r;
    if (const int r = FilterColourOut(kSlotOut); r != 1)
        return r;
    m_currentCommand = kCommandNone;
    return 1;
}

// --- transform results -------------------------------------------------------------------

int CEngineImageProcessCombine::dftReset()
{
    if (!Loaded())
        return 0;
    m_dft.Reset(m_nW, m_nH);
    return 1;
}

int CEngineImageProcessCombine::dftIn()
{
    if (!Loaded())
        return 0;
    {
        // The inner scope ends these holds before TransformColourIn takes its own write hold on
        // the same arrays.
        CombineSlotHold frame(*this, m_activeFrame, CombineSlotHold::Read);
        CombineColourArrays arrays(*this, CombineSlotHold::Write);
        if (!frame || !arrays)
            return -4;
        m_dft.In3(frame.Words(), arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    }
    return TransformColourIn();
}

// Spectra back to pixels in slot 100: the colour arrays, or the single array
// as a depth preview.
int CEngineImageProcessCombine::dftOut()
{
    if (!Loaded())
        return 0;
    CombineColourArrays arrays(*this, CombineSlotHold::Write);
    CombineSlotHold out(*this, kSlotOut, CombineSlotHold::Write);
    if (!arrays || !out)
        return -4;
    // Colour spectra win if both flags are set. With neither set, slot 100 is left as it was and
    // the call still returns 1.
    if (m_dft.m_colourSpectra) {
        m_dft.TransformOut(arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
        m_dft.Out3(out.Words(), arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    } else if (m_dft.m_singleSpectrum) {
        m_dft.TransformOut1(arrays.Red());
        // The range passed grows with the stack: 4 frames give 4 * 255 = 1020.
        m_dft.Out1(out.Words(), m_frameCount * 255, arrays.Red());
    }
    return 1;
}

// The arrays written out again as they stand, without transforming.
int CEngineImageProcessCombine::dftOutAgain()
{
    if (!Loaded())
        return 0;
    // A read hold is enough, since the arrays are only converted to pixels and not transformed.
    CombineColourArrays arrays(*this, CombineSlotHold::Read);
    CombineSlotHold out(*this, kSlotOut, CombineSlotHold::Write);
    if (!arrays || !out)
        return -4;
    if (m_dft.m_colourSpectra)
        m_dft.Out3(out.Words(), arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    if (m_dft.m_singleSpectrum)
        m_dft.Out1(out.Words(), m_frameCount * 255, arrays.Red());
    return 1;
}

int CEngineImageProcessCombine::dftReOut()
{
    return dftOutAgain();
}

int CEngineImageProcessCombine::Refilter()
{
    if (!Loaded())
        return 0;
    // Without a stored colour set there is nothing to start from; the call returns 1 and leaves
    // the output alone.
    if (!m_dft.m_storedColour)
        return 1;
    if (const int r = RestoreStoredSpectra(); r != 1)
        return r;
    // The arrays hold spectra again after the restore, so the flags for pixels and for a single
    // array must go before filtering.
    m_dft.m_singleSpectrum = m_dft.m_singleSpatial = m_dft.m_colourSpatial = 0;
    m_dft.m_colourSpectra = 1;
    return FilterColourOut(kSlotOut);
}

// --- editing ---------------------------------------------------------------------------------

int CEngineImageProcessCombine::rework_filter()
{
    // Dispatches by the filter in force, not by the current command, which may be that of the
    // brightness or threshold view.
    switch (m_filterCode) {
    case kCodeLowpass: return editlowpass();
    case kCodeHighpass: return edithighpass();
    case kCodeBandpass: return editbandpass();
    case kCodeBandstop: return editbandstop();
    case kCodeButterworth: return editbutterworth();
    default: return 1;
    }
}

// Forces the parameters into range before EditWith compares and uses them. m_high is limited only
// from below here, whereas the bandpass and bandstop edits also cap it at 1.
int CEngineImageProcessCombine::editlowpass()
{
    m_dft.m_low = std::clamp(m_dft.m_low, 0.0f, 1.0f);
    m_dft.m_high = std::max(m_dft.m_high, 0.0f);
    return EditWith(EditRange{kEditLowpass, 1, 2, kCodeLowpass, true});
}

int CEngineImageProcessCombine::edithighpass()
{
    m_dft.m_low = std::clamp(m_dft.m_low, 0.0f, 1.0f);
    m_dft.m_high = std::max(m_dft.m_high, 0.0f);
    return EditWith(EditRange{kEditHighpass, 1, 2, kCodeHighpass, true});
}

int CEngineImageProcessCombine::editbandpass()
{
    m_dft.m_low = std::clamp(m_dft.m_low, 0.0f, 1.0f);
    m_dft.m_high = std::clamp(m_dft.m_high, 0.0f, 1.0f);
    return EditWith(EditRange{kEditBandpass, 1, 2, kCodeBandpass, false});
}

int CEngineImageProcessCombine::editbandstop()
{
    m_dft.m_high = std::clamp(m_dft.m_high, 0.0f, 1.0f);
    m_dft.m_low = std::clamp(m_dft.m_low, 0.0f, 0.5f);
    // A band width out of range is corrected and the call ends without filtering: 1.2 becomes 1.0
    // and returns 1. The next call then edits with the corrected value.
    if (m_dft.m_bandWidth < 0.0f || m_dft.m_bandWidth > 1.0f) {
        m_dft.m_bandWidth = std::clamp(m_dft.m_bandWidth, 0.0f, 1.0f);
        return 1;
    }
    return EditWith(EditRange{kEditBandstop, 1, 5, kCodeBandstop, true});
}

int CEngineImageProcessCombine::editbutterworth()
{
    m_dft.m_butterworthCutoff = std::clamp(m_dft.m_butterworthCutoff, 0.0f, 1.0f);
    m_dft.m_low = std::clamp(m_dft.m_low, 0.0f, 1.0f);
    // An order below 1 is raised to 1; there is no upper limit.
    m_dft.m_butterworthOrder = std::max(m_dft.m_butterworthOrder, 1.0f);
    return EditWith(EditRange{kEditButterworth, 2, 4, kCodeButterworth, false});
}

// Works in three stages: settle the sub-mode and command, stop if the parameters equal those of
// the last run, then produce the picture or mask. The callers must have clamped the parameters
// first, as the comparison relies on them not being negative.
int CEngineImageProcessCombine::EditWith(const EditRange& range)
{
    if (!Loaded())
        return 0;
    const int mode = m_dft.m_outputMode;
    const bool on = m_dft.m_filteringOn != 0;
    // References, so the assignments below change the combiner's own sub-mode and command.
    int& s = m_subMode;
    int& command = m_currentCommand;
    const int c = range.code;
    // Leaves a view of the editor by the output mode.
    const auto byOutput = [&](int plain, int brightness) {
        if (mode == CEngineImageProcessCombineDFT::kPlainOutput) {
            s = plain;
            command = c;
        } else if (mode == CEngineImageProcessCombineDFT::kBrightnessOutput) {
            s = brightness;
            // The brightness command goes only with the brightness view. If the caller gives a
            // sub-mode of the filter instead, such as 5, the filter's own command stays in force.
            command = brightness == kBrightnessView ? kCommandBrightness : c;
        } else if (mode == CEngineImageProcessCombineDFT::kThresholdOutput) {
            s = kThresholdView;
            command = kCommandThreshold;
        }
    };
    // Bandstop has its own rules because sub-modes 3 and 4 lie inside its range 1 .. 5 but are
    // passed over: 3 goes to 5 and 4 goes to 2.
    if (range.code == kCodeBandstop) {
        if (on) {
            if (s == 3 || s == 4) {
                s = s == 3 ? 5 : 2;
                command = c;
            } else if (s >= 6 && s <= kBrightnessView) {
                // Kept because byOutput overwrites s, and the test after it still needs the old
                // view.
                const int was = s;
                // From view 9, plain output leads to 1, brightness output to 5 and threshold
                // output to 11. From view 10, threshold output is then redirected to 5 with the
                // filter's command.
                byOutput(1, was == kPreviousView ? 5 : kBrightnessView);
                if (mode == CEngineImageProcessCombineDFT::kThresholdOutput && was == kBrightnessView) {
                    s = 5;
                    command = c;
                }
            } else if (s > kBrightnessView) {
                s = 1;
                command = c;
            } else if (s < 1) {
                byOutput(5, kBrightnessView);
            }
        } else {
            // With filtering off there are no output views, so the sub-mode wraps within the
            // range: 0 and 3 go to 5, 4 goes to 2, and 7 goes to 1.
            if (s < 1 || s == 3)
                s = 5;
            else if (s == 4)
                s = 2;
            else if (s > 5)
                s = 1;
            command = c;
        }
    } else if (on) {
        // For a range of 1 .. 2, sub-mode 3 leads to 1 with plain output and to 10 with brightness
        // output, while 9 with brightness output leads to 2. Sub-mode 10 matches none of the
        // branches and keeps its command.
        if (s > range.last && s < kBrightnessView)
            byOutput(range.first, s == kPreviousView ? range.last : kBrightnessView);
        else if (s > kBrightnessView) {
            s = range.first;
            command = c;
        } else if (s < range.first) {
            byOutput(range.last, kBrightnessView);
        }
    } else {
        // Wraps around the ends: with the Butterworth range 2 .. 4, sub-mode 1 becomes 4 and 5
        // becomes 2.
        if (s < range.first)
            s = range.last;
        else if (s > range.last)
            s = range.first;
        command = c;
    }

    // The third value stays 0 for lowpass, highpass and bandpass, which are compared by m_low and
    // m_high alone.
    EditValues values{m_dft.m_low, m_dft.m_high, 0.0f};
    if (range.code == kCodeBandstop)
        values[2] = m_dft.m_bandWidth;
    else if (range.code == kCodeButterworth)
        values = {m_dft.m_low, m_dft.m_butterworthOrder, m_dft.m_butterworthCutoff};
    {
        LastEdits& edits = Edits();
        // The lock covers only the comparison and the update; it is released before the slow
        // filtering starts.
        std::lock_guard<std::mutex> guard(edits.lock);
        EditValues& last = edits.values[range.function];
        if (m_firstEdit) {
            // The clamped parameters are never negative, so -1 cannot match them and the first
            // edit goes through.
            last.fill(-1.0f);
            m_firstEdit = 0;
        }
        // An unchanged edit ends here without new output, though the sub-mode and command settled
        // above stay changed.
        if (values == last) {
            m_refresh = 1;
            return 1;
        }
        last = values;
    }

    m_dft.Reset(m_nW, m_nH);
    if (on) {
        if (command == kCommandThreshold) {
            if (const int r = editthreshold(); r != 1)
                return r;
            // The view has already filtered and written its picture; this writes the arrays out
            // once more without transforming them.
            if (const int r = dftOutAgain(); r != 1)
                return r;
        } else if (command == kCommandBrightness) {
            if (const int r = editbrightness(); r != 1)
                return r;
            if (const int r = dftOutAgain(); r != 1)
                return r;
        } else if (m_refresh) {
            // RebuildMask is used instead of the Immediate functions, because those would reset
            // the sub-mode and mark a first edit in the middle of this one.
            if (const int r = RebuildMask(c); r != 1)
                return r;
            if (const int r = RestoreStoredSpectra(); r != 1)
                return r;
            m_dft.m_singleSpatial = m_dft.m_colourSpatial = 0;
            // The flags follow the kind of spectra that was stored, and dftOut later chooses
            // colour or single output by them.
            m_dft.m_colourSpectra = m_dft.m_storedColour;
            m_dft.m_singleSpectrum = m_dft.m_storedSingle;
            if (const int r = FilterAndOut(); r != 1)
                return r;
        }
    } else if (m_refresh) {
        if (const int r = RebuildMask(c); r != 1)
            return r;
        if (range.showMask) {
            CombineSlotHold mask(*this, kSlotDftFilter, CombineSlotHold::Read);
            CombineSlotHold out(*this, kSlotOut, CombineSlotHold::Write);
            if (!mask || !out)
                return -4;
            m_dft.VisualizeFilter(out.Words(), mask.Floats());
        }
    }
    // A cleared m_refresh suppresses the plain filter or mask output for one edit only; the next
    // changed edit produces it again.
    m_refresh = 1;
    return 1;
}

int CEngineImageProcessCombine::editthreshold()
{
    return EditView(kCommandThreshold, kThresholdView, m_dft.m_threshold);
}

int CEngineImageProcessCombine::editbrightness()
{
    return EditView(kCommandBrightness, kBrightnessView, m_dft.m_brightness);
}

// The threshold or brightness view of the stored spectra, filtered with the
// current mask; leaving it returns to the filter's own command.
int CEngineImageProcessCombine::EditView(int command, int subMode, float& parameter)
{
    if (!Loaded())
        return 0;
    // The parameter is a reference into m_dft, so the correction to 0 remains. Nothing is drawn in
    // this call.
    if (parameter < 0.0f) {
        parameter = 0.0f;
        return 1;
    }
    if (!(m_currentCommand == command && m_filterCode == command)) {
        // Leaves the view when the sub-mode has moved off it, filtering is off and a filter code
        // from 64 to 79 is in force. The filter's command and the saved sub-mode return, and no
        // output is written.
        if (m_subMode != subMode && !m_dft.m_filteringOn && m_filterCode >= kFirstCode && m_filterCode <= kLastCode) {
            m_currentCommand = m_filterCode;
            m_subMode = m_savedSubMode;
            return 1;
        }
        m_subMode = subMode;
    }
    if (const int r = RestoreStoredSpectra(); r != 1)
        return r;
    // Must be read before the next line clears the flags, as it decides whether the restored
    // arrays are treated as colour or as a single spectrum.
    const bool colour = m_dft.m_colourSpatial != 0;
    m_dft.m_singleSpectrum = m_dft.m_colourSpectra = m_dft.m_singleSpatial = m_dft.m_colourSpatial = 0;
    (colour ? m_dft.m_colourSpectra : m_dft.m_singleSpectrum) = 1;
    return FilterAndOut();
}

// The spectra in the arrays times the mask of slot 111, out to slot 100.
int CEngineImageProcessCombine::FilterAndOut()
{
    {
        // These holds end with the inner scope, before dftOut takes a write hold on the same
        // arrays.
        CombineColourArrays arrays(*this, CombineSlotHold::Write);
        CombineSlotHold mask(*this, kSlotDftFilter, CombineSlotHold::Read);
        if (!arrays || !mask)
            return -4;
        m_dft.Filter(mask.Floats(), arrays.Red(), arrays.Green(), arrays.Blue(), m_monochrome);
    }
    // dftOut chooses the conversion by the spectrum flags, so callers must have set them to match
    // the arrays.
    return dftOut();
}
