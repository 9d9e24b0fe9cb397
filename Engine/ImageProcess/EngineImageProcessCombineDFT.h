#pragma once
// CEngineImageProcessCombineDFT: the frequency-domain part of the multi-focus
// combiner. It holds the two-dimensional real FFT plans for the combiner's
// padded size W x H, moves picture channels or a depth map into float arrays
// and back, transforms them forward and back, builds radial filter masks and
// multiplies spectra with a mask. The combiner embeds one object and reads and
// writes its public parameters directly.
//
// Array layout: a channel in transform form is W rows of H + 2 floats; work
// pixel (row y, column x) sits at x * (H + 2) + y. A transform works on the
// first H floats of every row and leaves H / 2 + 1 complex values (real part,
// then imaginary part) in the row's H + 2 floats; neither direction scales,
// so the output operations divide by H x W. A mask is W rows of H / 2 + 1
// floats, one per complex value of a spectrum in storage order.
//
// Buffers passed in are the combiner's slots: work pixels are W words a row
// with at least H + 2 rows (the input operations read rows H and H + 1 too),
// arrays hold W x (H + 2) floats. Every operation runs to its end on the
// calling thread; the input, accumulation and transform steps spread rows over
// worker threads (CombineWorkers) with a result that does not depend on their
// number.

#include "Engine/Foundation/EngineExport.h"

#include <cstdint>
#include <memory>

// A 64-bit sum per work pixel, kept in two work buffers (low and high 32 bits)
// because a slot holds 32 bits per pixel.
struct CombineWeightedSum
{
    uint32_t* low = nullptr;
    uint32_t* high = nullptr;
};

class ENGINE_API CEngineImageProcessCombineDFT
{
public:
    // Output modes of Out3 and Out1.
    static constexpr int kPlainOutput = 1;
    static constexpr int kBrightnessOutput = 2;
    static constexpr int kThresholdOutput = 3;

    explicit CEngineImageProcessCombineDFT(unsigned threads);
    ~CEngineImageProcessCombineDFT();
    CEngineImageProcessCombineDFT(const CEngineImageProcessCombineDFT&) = delete;
    CEngineImageProcessCombineDFT& operator=(const CEngineImageProcessCombineDFT&) = delete;

    // --- plans ---------------------------------------------------------------
    // Creates the forward and inverse plans for nW rows of nH reals; nothing
    // when plans for that size exist. On failure (odd or non-positive sizes, no
    // memory) no plans are left and m_plansPresent stays 0.
    void Reset(int nW, int nH);
    // Frees the plans and clears the plans, state and mask flags.
    void Destroy();

    // --- input ---------------------------------------------------------------
    // Colour bytes of the work pixels into the arrays (only red with
    // monochrome); offsets 0; marks the colour arrays as spatial data.
    void In3(const uint32_t* pixels, float* red, float* green, float* blue, int monochrome);
    // The low 16 bits of every depth word into the array; offsets 0; marks the
    // single array as spatial data.
    void In1(const uint32_t* depth, float* array);
    // Weighted accumulation. A mode other than -1 adds one frame: for every
    // pixel whose weight e is not 0 each channel sum (red, or all three) gets
    // e x knee(byte), or is replaced by -e x knee(byte) when e is negative.
    // Mode -1 turns the sums into the arrays (sum / weight sum, 0 where the
    // weight sum is 0), offsets 0, colour arrays marked spatial. A channel
    // whose sum (or, for mode -1, output array) is null is left out, so that a
    // caller can hold the buffers of one channel at a time.
    void InWeighted(const uint32_t* frame, int mode, CombineWeightedSum red, CombineWeightedSum green,
                    CombineWeightedSum blue, const int32_t* weights, const int32_t* weightSums, float* redOut,
                    float* greenOut, float* blueOut, int monochrome);
    // Stack accumulation in the arrays: mode 0 starts (zeroes), a positive mode
    // adds a frame's bytes, mode -1 takes the mean and moves each channel's
    // minimum (at most 105) into its offset.
    void InStack(const uint32_t* frame, int mode, float* red, float* green, float* blue, int monochrome);

    // --- transforms and filtering ----------------------------------------------
    // Forward transforms of spatial arrays (nothing unless they are marked so).
    void TransformIn(float* red, float* green, float* blue, int monochrome);
    void TransformIn1(float* array);
    // Multiplies the marked spectra by the mask scaled by 1 / mask[0] (not
    // scaled when mask[0] is tiny); nothing without a mask.
    void Filter(const float* mask, float* red, float* green, float* blue, int monochrome);
    // Inverse transforms of spectra (nothing unless they are marked so).
    void TransformOut(float* red, float* green, float* blue, int monochrome);
    void TransformOut1(float* array);

    // --- output ----------------------------------------------------------------
    // Colour bytes of the work pixels from the arrays by the output mode; the
    // flag byte stays.
    void Out3(uint32_t* pixels, const float* red, const float* green, const float* blue, int monochrome);
    void Brightness(uint32_t* pixels, const float* red, const float* green, const float* blue, int monochrome);
    void Threshold(uint32_t* pixels, const float* red, const float* green, const float* blue, int monochrome);
    // A preview of a filtered depth map on the scale 0 .. scale.
    void Out1(uint32_t* depth, int scale, const float* array);
    // The filtered depth back into every depth word that is not fixed, limited
    // to 0 .. limit, marked as a depth.
    void OutToDM(uint32_t* depth, int limit, const float* array);

    // --- masks -----------------------------------------------------------------
    void Low(float* mask);
    void High(float* mask);
    void Pass(float* mask);
    void Stop(float* mask);
    void Butterworth(float* mask);
    // Shows a quarter of the mask as grey words in the middle of the work pixels.
    void VisualizeFilter(uint32_t* pixels, const float* mask);

    unsigned GetThreadCount() const { return m_threads; }
    int GetWidth() const { return m_nW; }
    int GetHeight() const { return m_nH; }
    // Floats of one array (W x (H + 2)) and of one mask (W x (H / 2 + 1)).
    int64_t ArrayFloats() const { return int64_t(m_nW) * (m_nH + 2); }
    int64_t MaskFloats() const { return int64_t(m_nW) * (m_nH / 2 + 1); }

    // Added to every output value of a channel; 0 after the colour and depth
    // inputs, the channel minimum after InStack.
    float m_redOffset = 0.0f;
    float m_greenOffset = 0.0f;
    float m_blueOffset = 0.0f;
    int m_outputMode = kPlainOutput;
    int m_plansPresent = 0;
    // What the arrays hold: spectra or spatial data, of the single array or of
    // the three colour arrays.
    int m_singleSpectrum = 0;
    int m_colourSpectra = 0;
    int m_singleSpatial = 0;
    int m_colourSpatial = 0;
    int m_maskPresent = 0;
    // Filter parameters.
    float m_butterworthOrder = 2.0f;
    float m_butterworthCutoff = 0.5f;
    float m_low = 0.0f;
    float m_high = 1.0f;
    float m_brightness = 2.0f;
    float m_threshold = 230.0f;
    float m_bandWidth = 0.5f;
    // The combiner's filter driving: spectra are being filtered (not only the
    // mask shown), and which kind of spectrum its stored-spectrum slots hold.
    int m_filteringOn = 0;
    int m_storedSingle = 0;
    int m_storedColour = 0;

private:
    struct TransformPlans;

    unsigned Workers() const;
    void Forward(float* array);
    void Inverse(float* array);
    void TransformColour(void (CEngineImageProcessCombineDFT::*step)(float*), float* red, float* green, float* blue,
                         int monochrome);
    void MarkOnly(int& state);
    void ScaleSpectrum(const float* mask, float* spectrum) const;
    template <class Value>
    void BuildMask(float* mask, Value value);
    template <class Byte>
    void WriteColour(uint32_t* pixels, const float* red, const float* green, const float* blue, int monochrome,
                     Byte byte) const;

    unsigned m_threads = 1;
    int m_nH = 0;
    int m_nW = 0;
    std::unique_ptr<TransformPlans> m_plans;
    // Frames added by InStack since its start.
    int m_stackFrames = 0;
};
