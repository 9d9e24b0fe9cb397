#pragma once
// CEngineImageProcessCombine: the multi-focus combiner. It merges a focus stack
// (up to 100 pictures of one scene at different focus positions) into one
// picture that is sharp everywhere. This class holds the frames and the work
// of a combination: 136 numbered work buffers (slots) of one size, kept in at
// most 136 memory blocks taken from a memory budget, with the rest of the work
// swapped out to ".czb" files in "CombineWork" under the work folder; the rule
// that spreads a step over worker threads (CombineWorkers); the conversion of
// the result slot into a picture; and the frequency-domain object (m_dft).
// The six combining methods (depth map, pyramid, depth-map and weighted-
// average stacking, in EngineImageProcessCombine<Family>.cpp) start with
// PrepareImageBuffer, hold every slot through CombineSlotHold and end with
// WriteOutputPicture.
//
// Slot buffers are (W + 16) x (H + 16) 32-bit words, or three pyramids of
// the padded size when that is more (narrow frames); the pictures sit in the
// W x H work area, row r at word r x W, centred at the image offset. A work
// word is blue, green, red and a flag byte (1 a real pixel, 2 empty).
//
// A combiner belongs to the thread that made it. It takes no locks: its
// workers write only rows of buffers that the calling thread holds, and the
// calling thread waits until they end. Results: 1 done; -1 no picture, -2 more
// than 100 pictures, -3 a missing or invalid picture or differing sizes, -4 no
// memory, no buffer or a swap file that cannot be read or written (after a
// message).

#include "Engine/Foundation/EngineExport.h"
#include "Engine/ImageProcess/CombineWorkers.h"
#include "Engine/ImageProcess/EngineImageProcessCombineDFT.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CKyImage;

// A work word: blue, green, red, flag (lowest byte first).
union CEngineImageProcessPIXEL
{
    uint32_t value;
    uint8_t bytes[4];
};

struct CEngineImageProcessCombineSLOT
{
    std::wstring name;
    // The slot's buffer; null when it is not in memory.
    void* memory = nullptr;
    // Index into the block table; -1 when none.
    int block = -1;
    // Number of holders.
    int locks = 0;
    // Eviction order, compared unsigned (see GetBuffer).
    uint32_t age = 0;
    // A swap file holds the slot's content.
    int onFile = 0;
    // The memory differs from the swap file.
    int changed = 0;
    // The frame is left out of the frame list.
    int hidden = 0;
};

struct CEngineImageProcessCombineBLOCK
{
    // Slot-sized memory; null until it is mapped on first use.
    void* address = nullptr;
    // Slot number; -1 when free.
    int owner = -1;
    // 1 while the block is only counted in the budget, not yet mapped.
    int fresh = 0;
    // 1 while the mapped memory was never handed to a slot (still all zero).
    int zeroed = 0;
};

// A depth record of the pyramid stacking: a flag (bit 0 set = valid) in the
// low 16 bits and the frame slot in the high 16 bits.
union CEngineImageProcessCombinePDEPTH
{
    uint32_t value;
    struct
    {
        uint16_t flag;
        uint16_t frame;
    } parts;
};

// The levels of a Laplacian pyramid over a padded W x H work area. Level L is
// a width x height array of ints with a margin of 2 on the left and top; level
// 0 has a slot of its own, levels 1 .. count + 1 lie in one buffer at their
// offsets, and size words (T) hold them all. Element (e, x) of level L + 1
// covers elements 2e - 2 .. 2e - 1, 2x - 2 .. 2x - 1 of level L.
struct ENGINE_API CombinePyramidLevels
{
    static constexpr int kMaxCount = 25;
    static constexpr int kEntries = kMaxCount + 2;
    // Below this a level is the top of the pyramid.
    static constexpr int kTopSide = 6;

    // The level count N: the first level of kTopSide x kTopSide, at most 25.
    int count = 0;
    std::array<int, kEntries> width{};
    std::array<int, kEntries> height{};
    std::array<int64_t, kEntries> offset{};
    // The level's width (height) was raised by 1 to make it even.
    std::array<uint8_t, kEntries> widened{};
    std::array<uint8_t, kEntries> heightened{};
    int64_t size = 0;

    static CombinePyramidLevels For(int nW, int nH);
    int64_t Elements(int level) const { return int64_t(width[level]) * height[level]; }
    // The last row and column that are not margin.
    int LastRow(int level) const;
    int LastColumn(int level) const;
};

class ENGINE_API CEngineImageProcessCombine
{
public:
    static constexpr int kSlots = 136;
    static constexpr int kMaxFrames = 100;
    static constexpr int kLeastBlocks = 7;
    // The largest side that UpSize can pad.
    static constexpr int kMaxSide = 16380;
    static constexpr uint32_t kEmptyPixel = 0x02000000;

    // Slot numbers.
    static constexpr int kSlotOut = 100;
    static constexpr int kSlotPicture = 101;
    static constexpr int kSlotBackup = 102;
    static constexpr int kSlotDepth = 103;
    static constexpr int kSlotSavedDepth = 104;
    static constexpr int kSlotDftRed = 105;
    static constexpr int kSlotDftGreen = 106;
    static constexpr int kSlotDftBlue = 107;
    static constexpr int kSlotDftRedStore = 108;
    static constexpr int kSlotDftGreenStore = 109;
    static constexpr int kSlotDftBlueStore = 110;
    static constexpr int kSlotDftFilter = 111;
    static constexpr int kSlotFirstPyramid = 112;
    static constexpr int kSlotGrab = 127;
    static constexpr int kSlotFirstTemp = 128;

    // Depth words (slot 103): bits 0 - 15 the depth in 1/256 of a frame (the
    // frame slot in bits 8 - 15), and these flags.
    static constexpr uint32_t kDepthNone = 0x10000;
    static constexpr uint32_t kDepthSet = 0x20000;
    // No step changes a fixed depth.
    static constexpr uint32_t kDepthFixed = 0x40000;
    // The contrast step keeps the frame's own pixel.
    static constexpr uint32_t kDepthKeepFrame = 0x80000;
    static uint32_t FrameDepth(int frame) { return (static_cast<uint32_t>(frame) | 0x200u) << 8; }

    // Commands and filter codes of the frequency-domain editing.
    static constexpr int kCommandNone = 0;
    static constexpr int kCommandAllFrames = 64;
    static constexpr int kCodeLowpass = 65;
    static constexpr int kCodeHighpass = 66;
    static constexpr int kCodeBandpass = 67;
    static constexpr int kCodeBandstop = 68;
    static constexpr int kCodeButterworth = 69;
    static constexpr int kCommandThreshold = 74;
    static constexpr int kCommandBrightness = 75;

    // The name of a slot that was never named or was reset.
    static const wchar_t* const kNotInitialized;

    CEngineImageProcessCombine(int threads, const std::wstring& workFolder);
    ~CEngineImageProcessCombine();
    CEngineImageProcessCombine(const CEngineImageProcessCombine&) = delete;
    CEngineImageProcessCombine& operator=(const CEngineImageProcessCombine&) = delete;

    // --- frames ------------------------------------------------------------------
    // Checks the pictures and loads them into frame slots 0 .. n - 1: -1 for
    // none, -2 for more than 100, -3 for a null or invalid picture or one whose
    // size differs from the first's, -4 for sides above 16380 (all before any
    // allocation) or when memory or a buffer cannot be had; else 1.
    int PrepareImageBuffer(std::vector<CKyImage*>& frames);
    // The result slot (100) as a new 24-bit picture of the frames' size: 1, or
    // -3 for a null output, -4 when the slot or the picture cannot be had.
    int WriteOutputPicture(CKyImage* output);
    int InitializeMemory();
    void FreeMemory();
    // Lets an unchanged frame slot that is loaded on demand (inside a
    // combining method) give its memory back; it is loaded again when next
    // held. Nothing for other slots.
    void DropFrame(int slot);
    // Gives the content of an unlocked slot up with its memory and swap file:
    // the slot reads as zeros when next held. The methods use it for work
    // slots whose last reader is done.
    void DiscardBuffer(int slot);

    // --- slot store --------------------------------------------------------------
    // The slot's buffer, locked once more; null (after a message) when no block
    // can be had or its swap file cannot be read, and for a slot number out of
    // range.
    void* GetBuffer(int slot);
    // Marks the slot changed and releases one lock.
    void UpdateBuffer(int slot);
    // Releases one lock.
    void FreeBuffer(int slot);
    // Copies the whole slot; 1, or 0 when either slot cannot be had.
    int CopyBuffer(int from, int to);
    void* NewBuffer(int slot);
    void* GetBufferFile(int slot);
    // Writes a changed slot to its swap file: 1 when written (or not changed).
    int SaveBuffer(int slot, const std::wstring& extension);
    // A block index for a slot to take, -1 when every block is held.
    int LocateFreeSlot();
    void RemoveBuffer(int slot);
    void ResetBuffer(int slot);
    void refresh_used_list();
    void namebuffers();
    static int UpSize(int n);
    // Deletes the swap files and their folder.
    void delete_work();

    // --- swap file coder -----------------------------------------------------------
    // Writes the slot memory (SlotSize bytes) to an open file: 1, or 0 when
    // the file cannot be written. The memory is left as it was.
    int writepfile(int fd, const void* memory);
    // Reads an open swap file into the slot memory: 1, or 0 for anything that
    // is not a whole, well-formed swap file of this slot size.
    int readpfile(int fd, void* memory);
    // Codes byte lane `lane` of a buffer of `end` bytes into at most capacity
    // bytes; the code length, or -1 when it does not fit.
    static int64_t wpf(int lane, int64_t end, uint8_t* code, int64_t capacity, const uint8_t* buffer);
    // Decodes exactly length bytes of code into byte lane `lane` of a buffer of
    // `end` bytes; false unless the code yields the whole lane and no more.
    static bool rpf(int lane, int64_t end, const uint8_t* code, int64_t length, uint8_t* buffer);

    // --- work split ------------------------------------------------------------------
    // The worker count of a step over a width x height buffer.
    unsigned Workers(int64_t width, int64_t height) const;
    // Runs work(start, step) over the workers of a width x height step.
    void RunSplit(int64_t width, int64_t height, const CombineWorkers::Work& work) const;

    // --- combining methods ---------------------------------------------------------------
    // Each loads the frames (PrepareImageBuffer's result when that is not 1)
    // and leaves the result in slot 100 and in the output picture: 1, or -4
    // when a buffer could not be had (after "Out of slots" or a swap-file
    // message), -3 for a null output.
    int DoStackMultiFocus(std::vector<CKyImage*>& frames, CKyImage* output);
    int DoSoftStackMultiFocus(std::vector<CKyImage*>& frames, CKyImage* output);
    int DoWeightedAverageMultiFocus(std::vector<CKyImage*>& frames, CKyImage* output);
    int PyramidWeightedAverageMultiFocus(std::vector<CKyImage*>& frames, CKyImage* output);
    int PyramidMaximumContrastMultiFocus(std::vector<CKyImage*>& frames, CKyImage* output);
    int PyramidDoStackMultiFocus(std::vector<CKyImage*>& frames, CKyImage* output);

    // The steps below work on the loaded frames. Those returning int give 1
    // when done, 0 when no frames are loaded, -4 when a buffer could not be had.

    // --- focus measure and depth map ---------------------------------------------------
    // Chooses for every work pixel the frame that is sharpest there (slot 103).
    // size is the noise allowance, spacing the sample distance; mode -1 gives
    // one measure over the sum of the channels, else mode / 100 selects the
    // channels (bit 0 red, 1 green, 2 blue) and bit 0 of mode / 10 a blur.
    int detail(int size, int spacing, int mode);
    // Clears depth regions of fewer than 3 x size pixels within a frame of
    // their seed, then of fewer than size pixels on one frame.
    int removeislands(int size);
    // Fills every pixel without a depth smoothly from its neighbours.
    int DoDepthflow();
    // One multigrid cycle on a (values, set flags) grid of DoDepthflow.
    void DepthFlow(int32_t* values, int width, int height, int32_t* flags);

    // --- pyramid stacking ---------------------------------------------------------------
    // Zeroes slots 112 - 126 and computes the level tables.
    int PyramidClear();
    void initialize_pyramid();
    // Level 0 of one channel of a frame (times 16) into slot 128.
    int pinr(int frame);
    int ping(int frame);
    int pinb(int frame);
    // The contrast pyramid of a frame's grey picture into slots 132 and 133.
    int pinw(int frame);
    // The Laplacian pyramid of slot 128 into slots 128 and 129.
    int ptempbuild();
    // One reduce step from level L into next (levels 1 ..; also at + T for
    // the smoothed copy) and the detail of level L; scratch holds a level.
    void pdecend(int32_t* level, int L, int32_t* next, int32_t* scratch);
    void pdecendw(int32_t* level, int L, int32_t* next, int32_t* scratch);
    // The 5 x 5 mean of level L into output, margins filled.
    void psmoothe(const int32_t* level, int L, int32_t* output);
    void psetEdges(int32_t* level, int L) const;
    void psetEdges_small(int32_t* level, int L) const;
    int PyramidWeight(int frame);
    // Channel 1 red, 2 green, 3 blue; input the channel of the frame to read.
    int PyramidWeight1(int channel, int frame, int input);
    int PyramidWToOut();
    int PyramidWToOut1(int channel, int outputSlot);
    // Expands level L (coarse) into level L - 1 and merges it into fine,
    // whose weight sums are fineWeights; expanded and smoothed are scratch
    // arrays of level L - 1.
    void pWascend(const int32_t* coarse, int L, int32_t* fine, const int32_t* fineWeights, int32_t* expanded,
                  int32_t* smoothed);
    int pWout3(int redSlot, int greenSlot, int blueSlot);
    int PyramidMax(int frame);
    int PyramidMax1(int channel, int frame, int input);
    int PyramidToOut();
    int PyramidToOut1(int channel, int outputSlot);
    void pascend(const int32_t* coarse, int L, int32_t* fine, int32_t* expanded, int32_t* smoothed);
    int pout3(int redSlot, int greenSlot, int blueSlot);
    int PyramidDepth(int levels, int threshold);
    int PyramidDepth1(int channel, int levels, int threshold);
    // Hands the depth records of coarse level fineLevel + 1 down to fineLevel
    // where its coefficient is stronger than threshold and than the fine one.
    void pdascend(int32_t* fine, const int32_t* coarse, const uint32_t* coarseRecords, int fineLevel,
                  uint32_t* fineRecords, int threshold, bool takeCoefficient);
    int pdout3();

    // --- depth-map stacking -------------------------------------------------------------
    int FilterDM();
    int dftouttodepth();
    int StackInterpolate();
    int FilterActive();
    // Stretches the active frame's bytes into slot 100; x is the margin kept
    // at both ends of the histogram.
    int contrast(double x);
    int checkdepth();
    int redraw_picture();

    // --- weighted average ---------------------------------------------------------------
    int FilterWeighted();
    int FilterWeightedWC();
    // One frame (work words) filtered with the mask of slot 111 into output.
    int filterframe(const uint32_t* frame, uint32_t* output);

    // --- frequency-domain filter driving and editing -------------------------------------
    // Build the mask of the current parameters into slot 111.
    int ImmediateLowpass();
    int ImmediateHighpass();
    int ImmediateBandpass();
    int ImmediateBandstop();
    int ImmediateButterworth();
    int filteractiveframe();
    int filterallframes();
    int FilterStack();
    int dftReset();
    int dftIn();
    int dftOut();
    int dftOutAgain();
    int dftReOut();
    int Refilter();
    int rework_filter();
    int editlowpass();
    int edithighpass();
    int editbandpass();
    int editbandstop();
    int editbutterworth();
    int editthreshold();
    int editbrightness();

    // --- state ---------------------------------------------------------------------------
    // Lowers the memory budget for blocks (bytes; 0 for the system's); takes
    // effect at the next PrepareImageBuffer.
    void SetMemoryBudget(uint64_t bytes) { m_budgetLimit = bytes; }
    // Half the available memory, or of a lower cgroup limit.
    static uint64_t SystemMemoryBudget();
    // Bytes of one slot for a picture of the given size.
    static int64_t SlotSizeFor(int width, int height);
    unsigned GetThreadCount() const { return m_threads; }
    const std::wstring& GetWorkFolder() const { return m_workFolder; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetPaddedWidth() const { return m_nW; }
    int GetPaddedHeight() const { return m_nH; }
    int GetImageOffset() const { return m_offset; }
    int64_t GetSlotSize() const { return m_slotSize; }
    int GetBlockCount() const { return m_blockCount; }
    int GetFrameCount() const { return m_frameCount; }
    int GetActiveFrame() const { return m_activeFrame; }
    const std::vector<int>& GetFrameList() const { return m_frameList; }
    const CEngineImageProcessCombineSLOT& GetSlot(int slot) const { return m_slots.at(slot); }
    const CEngineImageProcessCombineBLOCK& GetBlock(int block) const { return m_blocks.at(block); }
    // The swap file of a slot (empty without a work folder).
    std::wstring SwapFilePath(int slot, const std::wstring& extension = L"czb") const;
    CEngineImageProcessCombineDFT& GetDFT() { return m_dft; }
    const CombinePyramidLevels& GetPyramidLevels() const { return m_pyramid; }
    int GetPyramidLevelCount() const { return m_pyramidLevels; }
    int GetPyramidUseLevels() const { return m_pyramidUseLevels; }
    // The pyramid weights in per cent: fine-level gain, output gain and
    // coarse-level gain. The methods set their own; the reconstruction steps
    // (PyramidWToOut, PyramidToOut) use whatever is set.
    std::array<int, 3> GetPyramidWeights() const { return {m_pyramidP1, m_pyramidP2, m_pyramidP3}; }
    void SetPyramidWeights(int p1, int p2, int p3)
    {
        m_pyramidP1 = p1;
        m_pyramidP2 = p2;
        m_pyramidP3 = p3;
    }
    int GetCurrentCommand() const { return m_currentCommand; }
    int GetFilterCode() const { return m_filterCode; }
    int GetSubMode() const { return m_subMode; }
    // The editor's sub-mode and the one it returns to from a threshold or
    // brightness view.
    void SetSubMode(int subMode) { m_subMode = subMode; }
    void SetSavedSubMode(int subMode) { m_savedSubMode = subMode; }
    bool GetRefreshFlag() const { return m_refresh != 0; }
    bool GetFirstEditFlag() const { return m_firstEdit != 0; }

    // The embedded frequency-domain object, whose parameters the methods set.
    CEngineImageProcessCombineDFT m_dft;

private:
    // The filter parameters that the weighted average saves and restores.
    struct FilterState
    {
        float low;
        float high;
        int outputMode;
        float butterworthOrder;
        float butterworthCutoff;
        float bandWidth;
        int filterCode;
    };
    struct WeightedRule;
    struct EditRange;

    // Steps shared by the methods.
    int PrepareFrames(std::vector<CKyImage*>& frames, bool onDemand);
    int InitializeStore(bool fillOnDemand);
    // Loads every frame still taken from its picture and lets the pictures go.
    int KeepFrames();
    void ReturnBlock(int slot);
    int DepthMapStack(std::vector<CKyImage*>& frames, CKyImage* output, int size, int spacing, int islands);
    int DepthMapTail();
    int MakeResultFrame();
    int CopyToResultFrame();
    int FilterWeightedWith(const WeightedRule& rule);
    int detail1(int source, int frame);
    int detail2();
    int ddf1(uint32_t* depth, int32_t* values, int32_t* flags);
    int LayOutFlowLevels(int32_t* scratch, int64_t words);
    void df1(const int32_t* values, int width, int height, const int32_t* flags, int32_t* coarse, int coarseWidth,
             int coarseHeight, int32_t* coarseFlags) const;
    void df2(int32_t* values, int width, int height, const int32_t* flags, const int32_t* coarse,
             int coarseWidth) const;
    void df3(int32_t* values, int width, int height, const int32_t* flags, int32_t* copy) const;
    void ddf3(int32_t* values, const int32_t* flags, int32_t* copy) const;
    int PinChannel(int frame, int shift);
    int ChannelPyramid(int channel, int frame, int input);
    int PyramidChannels(int frame, int (CEngineImageProcessCombine::*step)(int, int, int));
    int PyramidReconstruct(int channel, int outputSlot, bool weighted);
    int PyramidDepthStack();
    int PyramidStack(std::vector<CKyImage*>& frames, CKyImage* output, int (CEngineImageProcessCombine::*step)(int),
                     const std::array<int, 3>& weights, const std::function<int()>& finish);
    int PyramidCollapse(int (CEngineImageProcessCombine::*channelOut)(int, int),
                        int (CEngineImageProcessCombine::*out3)(int, int, int));
    // Loads the frames on demand, runs combine, gives the work slots up and
    // keeps the frames; then the output picture.
    int CombineOnDemand(std::vector<CKyImage*>& frames, CKyImage* output, const std::function<int()>& combine);
    void ExpandLevel(const int32_t* coarse, int L, int32_t* expanded) const;
    void ReduceAndDetail(const int32_t* source, int32_t* level, int L, int32_t* coarse, int32_t* copy,
                         int32_t* scratch, bool squared);
    void SmoothLevel(const int32_t* expanded, int L, int32_t* smoothed) const;
    int PyramidOutput(int redSlot, int greenSlot, int blueSlot, bool weighted);
    int BuildMask(int subMode, int code, void (CEngineImageProcessCombineDFT::*build)(float*));
    int RebuildMask(int code);
    int TransformColourIn();
    int StoreColourSpectra();
    int FilterColourOut(int outputSlot);
    int RestoreStoredSpectra();
    int FilterAndOut();
    int EditWith(const EditRange& range);
    int EditView(int command, int subMode, float& parameter);
    int RestoreFilter(const FilterState& state);
    FilterState SaveFilter() const;
    bool Loaded() const { return m_frameCount != 0 && m_blockCount != 0; }
    void RunRows(int64_t width, int64_t height, const CombineWorkers::Work& work, int64_t leastRows = 0) const;

    int ChooseVictim(bool allowChanged, const std::array<bool, kSlots>& refused) const;
    int TakeFreshBlock();
    void ReleaseLock(int slot);
    void ReleaseBlock(int slot);
    void LoadFrame(CKyImage& picture, uint32_t* words) const;
    bool EnsureSwapFolder() const;
    unsigned LaneWorkers() const;
    static void ShowMessage(const std::wstring& text);
    void ShowNoBlock() const;

    std::wstring m_workFolder;
    unsigned m_threads = 1;
    int m_width = 0;
    int m_height = 0;
    int m_nW = 0;
    int m_nH = 0;
    int64_t m_slotSize = 0;
    int m_blockCount = 0;
    uint64_t m_budgetLimit = 0;
    // Work area of the swap file coder: 5 / 4 of a slot.
    std::unique_ptr<uint8_t[]> m_pack;
    int64_t m_packSize = 0;
    int m_offset = 0;
    uint32_t m_emptyPixel = kEmptyPixel;
    std::array<CEngineImageProcessCombineSLOT, kSlots> m_slots;
    std::array<CEngineImageProcessCombineBLOCK, kSlots> m_blocks;
    // While a method runs: the caller's picture of a frame slot loaded on
    // demand, and the word a work slot is filled with when first held.
    std::array<CKyImage*, kSlots> m_sources{};
    std::array<std::optional<uint32_t>, kSlots> m_fills{};
    // Inside a combining method: the pyramid steps give their scratch slot
    // up after each use, so that it is never held beside a frame.
    bool m_lean = false;
    // Slot numbers of the frames that take part, in order.
    std::vector<int> m_frameList;
    // The frame that single-frame operations work on, and the number of frame
    // slots in use (also the next free frame slot).
    int m_activeFrame = 0;
    int m_frameCount = 0;
    // The swap file that last failed to be written, for the message.
    std::wstring m_failedWrite;

    // State of the combining methods, set at construction.
    // Pyramid stacking: level count, weights and the number of levels to use.
    int m_pyramidLevels = 0;
    int m_pyramidP1 = 100;
    int m_pyramidP2 = 100;
    int m_pyramidP3 = 100;
    int m_pyramidUseLevels = 100;
    // Frequency-domain editing: current command, sub-mode, saved sub-mode,
    // filter code, monochrome flag, first-edit and refresh flags.
    int m_currentCommand = 0;
    int m_subMode = 1;
    int m_savedSubMode = 1;
    int m_filterCode = 0;
    int m_monochrome = 0;
    uint8_t m_firstEdit = 1;
    uint8_t m_refresh = 1;
    CombinePyramidLevels m_pyramid;

    // Focus measure: noise allowance, sample spacing, mode; island size.
    int m_detailSize = 0;
    int m_detailSpacing = 1;
    int m_detailMode = -1;
    int m_islandSize = 0;
    // Multigrid levels of DoDepthflow: level 0 is the grid in slots 129 and
    // 130, the coarser ones lie in slot 131; valid only while it runs.
    static constexpr int kFlowLevels = 64;
    std::array<int32_t*, kFlowLevels> m_flowValues{};
    std::array<int32_t*, kFlowLevels> m_flowFlags{};
    std::array<int, kFlowLevels> m_flowWidth{};
    std::array<int, kFlowLevels> m_flowHeight{};
    int m_flowLevelCount = 0;
    int m_flowLevel = 0;
    // Scratch of the size of the grid (slot 128).
    int32_t* m_flowCopy = nullptr;
};

// A checked hold of one slot: the buffer, locked while the hold lives. A hold
// whose buffer could not be had is false, so that a method ends with -4;
// whatever it held before is released on the way out. A hold for writing
// releases the slot marked changed.
class CombineSlotHold
{
public:
    enum Access
    {
        Read,
        Write,
    };

    CombineSlotHold(CEngineImageProcessCombine& combine, int slot, Access access)
        : m_combine(&combine), m_slot(slot), m_access(access), m_memory(combine.GetBuffer(slot))
    {
    }
    ~CombineSlotHold() { Release(); }
    CombineSlotHold(const CombineSlotHold&) = delete;
    CombineSlotHold& operator=(const CombineSlotHold&) = delete;

    explicit operator bool() const { return m_memory != nullptr; }
    uint32_t* Words() const { return static_cast<uint32_t*>(m_memory); }
    float* Floats() const { return static_cast<float*>(m_memory); }
    int32_t* Ints() const { return static_cast<int32_t*>(m_memory); }
    int Slot() const { return m_slot; }

    // Releases the slot now (marked changed for writing); the hold is false after.
    void Release()
    {
        if (!m_memory)
            return;
        if (m_access == Write)
            m_combine->UpdateBuffer(m_slot);
        else
            m_combine->FreeBuffer(m_slot);
        m_memory = nullptr;
    }

private:
    CEngineImageProcessCombine* m_combine;
    int m_slot;
    Access m_access;
    void* m_memory;
};

// The three colour arrays of the frequency-domain steps (slots 105 - 107),
// held together.
class CombineColourArrays
{
public:
    CombineColourArrays(CEngineImageProcessCombine& combine, CombineSlotHold::Access access)
        : m_red(combine, CEngineImageProcessCombine::kSlotDftRed, access),
          m_green(combine, CEngineImageProcessCombine::kSlotDftGreen, access),
          m_blue(combine, CEngineImageProcessCombine::kSlotDftBlue, access)
    {
    }

    explicit operator bool() const { return m_red && m_green && m_blue; }
    float* Red() const { return m_red.Floats(); }
    float* Green() const { return m_green.Floats(); }
    float* Blue() const { return m_blue.Floats(); }

private:
    CombineSlotHold m_red;
    CombineSlotHold m_green;
    CombineSlotHold m_blue;
};
