#include "Engine/ImageProcess/EngineImageProcessCombine.h"

#include "Engine/Foundation/KyImage.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

const wchar_t* const CEngineImageProcessCombine::kNotInitialized = L"*** Not Initialized ***";

namespace {

constexpr uint32_t kWorkAgeUnused = 0xFFFFFFFFu;
constexpr uint32_t kRealPixelFlag = 0x01000000;
constexpr uint32_t kNoDepthYet = 0x00010000;
constexpr int kFirstWorkSlot = 100;
// The last slot that GetBuffer ages.
constexpr int kLastAgedSlot = 134;
// Slot buffers reach 16 words beyond the padded size on every side.
constexpr int kSlotMargin = 16;
const wchar_t* const kSwapFolder = L"CombineWork";
const wchar_t* const kSwapExtension = L"czb";

bool IsFrameSlot(int slot)
{
    return slot < kFirstWorkSlot;
}

uint32_t InitialAge(int slot)
{
    return IsFrameSlot(slot) ? 0u : kWorkAgeUnused;
}

// The odd part of a padded side must be a product of 3, 5 and 7 of at most
// 32, so that the transforms split into small factors.
bool IsFastSize(int c)
{
    if (c % 4 != 0)
        return false;
    while (c % 2 == 0)
        c /= 2;
    switch (c) {
    case 1: case 3: case 5: case 7: case 9: case 15: case 21: case 25: case 27:
        return true;
    default:
        return false;
    }
}

// A number of bytes from a text line such as "MemAvailable:  123 kB".
uint64_t ReadMeminfoBytes(const char* key)
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    uint64_t value = 0;
    std::string unit;
    while (in >> name >> value) {
        std::getline(in, unit);
        if (name == key)
            return value * 1024;
    }
    return 0;
}

// A limit file holds a byte count, or "max" (no limit).
uint64_t ReadLimit(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string text;
    if (!(in >> text))
        return 0;
    const auto value = KyText::ParseInteger(text);
    return value && *value > 0 ? static_cast<uint64_t>(*value) : 0;
}

// The lowest memory limit of the process's control group and its ancestors,
// in the unified hierarchy (memory.max) or the memory controller's
// (memory.limit_in_bytes); 0 when none is set or readable.
uint64_t CgroupLimit()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    uint64_t lowest = 0;
    const auto consider = [&lowest](std::filesystem::path folder, const char* file) {
        for (;;) {
            const uint64_t limit = ReadLimit(folder / file);
            if (limit != 0 && (lowest == 0 || limit < lowest))
                lowest = limit;
            if (!folder.has_relative_path() || folder == folder.parent_path())
                return;
            folder = folder.parent_path();
        }
    };
    while (std::getline(in, line)) {
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty())
            consider(std::filesystem::path("/sys/fs/cgroup") / std::filesystem::path(path).relative_path(),
                     "memory.max");
        else if (("," + controllers + ",").find(",memory,") != std::string::npos)
            consider(std::filesystem::path("/sys/fs/cgroup/memory") / std::filesystem::path(path).relative_path(),
                     "memory.limit_in_bytes");
    }
    return lowest;
}

} // namespace

CEngineImageProcessCombine::CEngineImageProcessCombine(int threads, const std::wstring& workFolder)
    : m_dft(threads <= 0 ? 1u : static_cast<unsigned>(threads)), m_workFolder(workFolder),
      m_threads(threads <= 0 ? 1u : static_cast<unsigned>(threads))
{
    for (int slot = 0; slot < kSlots; ++slot) {
        m_slots[slot].name = kNotInitialized;
        m_slots[slot].age = InitialAge(slot);
    }
}

CEngineImageProcessCombine::~CEngineImageProcessCombine()
{
    if (m_frameCount != 0 || m_blockCount != 0 || m_pack)
        FreeMemory();
    m_dft.Destroy();
}

int CEngineImageProcessCombine::UpSize(int n)
{
    for (int c = n + 4; c <= n + 2003; ++c)
        if (c > 0 && IsFastSize(c))
            return c;
    return 0;
}

// A slot holds the padded area with its margin, and also three pyramids
// (sums, smoothed levels, weight sums), which need more for narrow frames.
int64_t CEngineImageProcessCombine::SlotSizeFor(int width, int height)
{
    const int nW = UpSize(width);
    const int nH = UpSize(height);
    if (nW == 0 || nH == 0)
        return 0;
    const int64_t words = (int64_t(nW) + kSlotMargin) * (int64_t(nH) + kSlotMargin);
    return std::max(words, 3 * CombinePyramidLevels::For(nW, nH).size) * 4;
}

uint64_t CEngineImageProcessCombine::SystemMemoryBudget()
{
    uint64_t available = ReadMeminfoBytes("MemAvailable:");
    if (available == 0) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0)
            available = uint64_t(pages) * uint64_t(pageSize);
    }
    const uint64_t limit = CgroupLimit();
    if (limit != 0 && limit < available)
        available = limit;
    return available / 2;
}

void CEngineImageProcessCombine::ShowMessage(const std::wstring& text)
{
    // No owner: the combiner runs on a worker, which must not touch widgets.
    KyUi::ShowMessageBox(nullptr, text, L"", KyUi::MB_OK);
}

unsigned CEngineImageProcessCombine::Workers(int64_t width, int64_t height) const
{
    return CombineWorkers::Count(m_threads, width, height);
}

void CEngineImageProcessCombine::RunSplit(int64_t width, int64_t height, const CombineWorkers::Work& work) const
{
    CombineWorkers::Run(Workers(width, height), work);
}

// A step over fewer than leastRows rows is not worth more than one thread.
void CEngineImageProcessCombine::RunRows(int64_t width, int64_t height, const CombineWorkers::Work& work,
                                         int64_t leastRows) const
{
    CombineWorkers::Run(height < leastRows ? 1u : Workers(width, height), work);
}

// --- frames --------------------------------------------------------------------------

int CEngineImageProcessCombine::PrepareImageBuffer(std::vector<CKyImage*>& frames)
{
    return PrepareFrames(frames, false);
}

// On demand, a frame slot is loaded from its picture when it is first held
// and may give its memory up again while it is unchanged (DropFrame); the
// three filled work slots are filled when first held. Either way every slot
// reads the same words.
int CEngineImageProcessCombine::PrepareFrames(std::vector<CKyImage*>& frames, bool onDemand)
{
    if (frames.empty())
        return -1;
    if (frames.size() > static_cast<size_t>(kMaxFrames))
        return -2;
    if (!frames[0] || !frames[0]->IsValid())
        return -3;
    const uint32_t width = frames[0]->GetWidth();
    const uint32_t height = frames[0]->GetHeight();
    for (CKyImage* frame : frames)
        if (!frame || !frame->IsValid() || frame->GetWidth() != width || frame->GetHeight() != height)
            return -3;
    if (width > static_cast<uint32_t>(kMaxSide) || height > static_cast<uint32_t>(kMaxSide))
        return -4;
    if (m_frameCount != 0 || m_blockCount != 0 || m_pack)
        FreeMemory();
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    if (!InitializeStore(onDemand))
        return -4;
    for (size_t i = 0; i < frames.size(); ++i) {
        const int slot = m_frameCount;
        m_slots[slot].name = KyText::FormatW(L"Image-%d", static_cast<int>(i + 1));
        if (onDemand) {
            m_sources[slot] = frames[i];
        } else {
            CombineSlotHold hold(*this, slot, CombineSlotHold::Write);
            if (!hold) {
                FreeMemory();
                return -4;
            }
            LoadFrame(*frames[i], hold.Words());
        }
        m_frameList.push_back(slot);
        ++m_frameCount;
    }
    m_activeFrame = m_frameCount - 1;
    return 1;
}

int CEngineImageProcessCombine::CombineOnDemand(std::vector<CKyImage*>& frames, CKyImage* output,
                                                const std::function<int()>& combine)
{
    if (const int r = PrepareFrames(frames, true); r != 1)
        return r;
    int result = 0;
    int kept = 0;
    try {
        m_lean = true;
        result = combine();
        m_lean = false;
        m_dft.Reset(m_nW, m_nH);
        // What is left of the work; the result, the depth map and the filter
        // state (mask and stored spectra) stay. The colour arrays hold no
        // spectrum then, and every step fills them before it reads them.
        for (int slot = kSlotFirstPyramid; slot < kSlots; ++slot)
            DiscardBuffer(slot);
        if (!m_dft.m_colourSpectra && !m_dft.m_singleSpectrum)
            for (int slot = kSlotDftRed; slot <= kSlotDftBlue; ++slot)
                DiscardBuffer(slot);
        kept = KeepFrames();
    } catch (...) {
        // No frame may go on pointing at the caller's pictures.
        m_lean = false;
        FreeMemory();
        throw;
    }
    if (result == 1)
        result = kept == 1 ? WriteOutputPicture(output) : kept;
    return result;
}

void CEngineImageProcessCombine::DropFrame(int slot)
{
    if (slot < 0 || slot >= kSlots || !m_sources[slot])
        return;
    const CEngineImageProcessCombineSLOT& s = m_slots[slot];
    if (s.memory && s.locks == 0 && !s.changed)
        ReturnBlock(slot);
}

// Frames still taken from their pictures are loaded now and stay as any
// other slot, swapped out when evicted: the pictures belong to the caller.
int CEngineImageProcessCombine::KeepFrames()
{
    int result = 1;
    for (int slot = 0; slot < kMaxFrames; ++slot) {
        if (!m_sources[slot])
            continue;
        if (!m_slots[slot].memory) {
            if (!GetBuffer(slot))
                result = -4;
            else
                FreeBuffer(slot);
        }
        m_sources[slot] = nullptr;
        if (m_slots[slot].memory)
            m_slots[slot].changed = 1;
    }
    return result;
}

void CEngineImageProcessCombine::DiscardBuffer(int slot)
{
    if (slot < 0 || slot >= kSlots || m_slots[slot].locks != 0)
        return;
    ReturnBlock(slot);
    CEngineImageProcessCombineSLOT& s = m_slots[slot];
    s.onFile = 0;
    s.changed = 0;
    s.age = InitialAge(slot);
    m_sources[slot] = nullptr;
    m_fills[slot].reset();
}

// Gives the slot's block up and its pages back to the system; the block
// reads as zeros when it is mapped again.
void CEngineImageProcessCombine::ReturnBlock(int slot)
{
    CEngineImageProcessCombineSLOT& s = m_slots[slot];
    if (s.block >= 0 && m_blocks[s.block].owner == slot && m_blocks[s.block].address) {
        CEngineImageProcessCombineBLOCK& block = m_blocks[s.block];
        if (madvise(block.address, static_cast<size_t>(m_slotSize), MADV_DONTNEED) == 0)
            block.zeroed = 1;
    }
    ReleaseBlock(slot);
}

// Every pixel into the frame slot's work area; the rest of the slot is 0, as
// NewBuffer hands it out. The rows of a 24-bit picture are read by the
// workers, any other picture on this thread.
void CEngineImageProcessCombine::LoadFrame(CKyImage& picture, uint32_t* words) const
{
    const auto line = [this, words](int y) { return words + int64_t(y + m_offset) * m_nW + m_offset; };
    if (picture.GetBpp() != 24) {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const RGBQUAD c = picture.GetPixelColor(x, y);
                line(y)[x] = uint32_t(c.rgbBlue) | uint32_t(c.rgbGreen) << 8 | uint32_t(c.rgbRed) << 16 | kRealPixelFlag;
            }
        return;
    }
    std::vector<const uint8_t*> rows(static_cast<size_t>(m_height));
    for (int y = 0; y < m_height; ++y)
        rows[y] = picture.GetBits(static_cast<uint32_t>(y));
    const int width = m_width;
    RunSplit(m_nW, m_height, [&](int start, int step) {
        for (int y = start; y < m_height; y += step) {
            const uint8_t* bits = rows[y];
            uint32_t* to = line(y);
            for (int x = 0; x < width; ++x)
                to[x] = uint32_t(bits[3 * x]) | uint32_t(bits[3 * x + 1]) << 8 | uint32_t(bits[3 * x + 2]) << 16 |
                        kRealPixelFlag;
        }
    });
}

int CEngineImageProcessCombine::WriteOutputPicture(CKyImage* output)
{
    if (!output)
        return -3;
    CombineSlotHold out(*this, kSlotOut, CombineSlotHold::Read);
    if (!out)
        return -4;
    if (output->IsValid())
        output->Destroy();
    if (!output->Create(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height), 24, 1))
        return -4;
    output->Clear(0);
    const uint32_t* words = out.Words();
    for (int i = 0; i < m_height; ++i) {
        const uint32_t* line = words + int64_t(m_offset + i) * m_nW + m_offset;
        uint8_t* bits = output->GetBits(static_cast<uint32_t>(i));
        for (int j = 0; j < m_width; ++j) {
            bits[3 * j] = static_cast<uint8_t>(line[j]);
            bits[3 * j + 1] = static_cast<uint8_t>(line[j] >> 8);
            bits[3 * j + 2] = static_cast<uint8_t>(line[j] >> 16);
        }
    }
    return 1;
}

int CEngineImageProcessCombine::InitializeMemory()
{
    return InitializeStore(false);
}

int CEngineImageProcessCombine::InitializeStore(bool fillOnDemand)
{
    // Called again on a loaded store: its blocks and files go first.
    if (m_blockCount != 0 || m_pack) {
        const int width = m_width, height = m_height;
        FreeMemory();
        m_width = width;
        m_height = height;
    }
    namebuffers();
    m_nW = UpSize(m_width);
    m_nH = UpSize(m_height);
    if (m_nW == 0 || m_nH == 0) {
        ShowMessage(L"Insufficient memory");
        FreeMemory();
        return 0;
    }
    m_slotSize = SlotSizeFor(m_width, m_height);
    m_packSize = m_slotSize / 4 * 5;
    // Left uninitialised: only the pages the coder touches are ever used.
    m_pack.reset(new (std::nothrow) uint8_t[static_cast<size_t>(m_packSize)]);
    if (!m_pack) {
        ShowMessage(L"Insufficient memory");
        FreeMemory();
        return 0;
    }
    m_dft.Destroy();
    m_dft.Reset(m_nW, m_nH);
    if (!m_dft.m_plansPresent) {
        ShowMessage(L"Failed to create DFT plan");
        FreeMemory();
        return 0;
    }
    m_offset = std::min((m_nW - m_width) / 2, (m_nH - m_height) / 2);

    // On 64 bits address space never runs out, so the blocks come from a
    // budget of memory; each is mapped when a slot first needs it.
    uint64_t available = SystemMemoryBudget();
    if (m_budgetLimit != 0)
        available = std::min(available, m_budgetLimit);
    const uint64_t slotSize = static_cast<uint64_t>(m_slotSize);
    m_blockCount = 0;
    while (available > slotSize && m_blockCount < kSlots) {
        m_blocks[m_blockCount] = CEngineImageProcessCombineBLOCK{nullptr, -1, 1, 0};
        ++m_blockCount;
        available -= slotSize;
    }
    if (m_blockCount < kLeastBlocks) {
        ShowMessage(L"Insufficient memory");
        FreeMemory();
        return 0;
    }
    for (int slot = 0; slot < kSlots; ++slot)
        ResetBuffer(slot);

    const int64_t words = int64_t(m_nW) * m_nH;
    const std::pair<int, uint32_t> fills[] = {
        {kSlotDepth, kNoDepthYet}, {kSlotPicture, m_emptyPixel}, {kSlotOut, kEmptyPixel}};
    for (const auto& [slot, value] : fills) {
        if (fillOnDemand) {
            m_fills[slot] = value;
            continue;
        }
        CombineSlotHold hold(*this, slot, CombineSlotHold::Write);
        if (!hold) {
            FreeMemory();
            return 0;
        }
        std::fill(hold.Words(), hold.Words() + words, value);
    }
    return 1;
}

void CEngineImageProcessCombine::FreeMemory()
{
    delete_work();
    m_pack.reset();
    m_packSize = 0;
    for (CEngineImageProcessCombineBLOCK& block : m_blocks) {
        if (block.address)
            munmap(block.address, static_cast<size_t>(m_slotSize));
        block = CEngineImageProcessCombineBLOCK{};
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        CEngineImageProcessCombineSLOT& s = m_slots[slot];
        s.changed = 0;
        s.locks = 0;
        s.name = kNotInitialized;
        s.onFile = 0;
        s.memory = nullptr;
        s.block = -1;
        s.hidden = 0;
        s.age = InitialAge(slot);
    }
    m_sources.fill(nullptr);
    for (auto& fill : m_fills)
        fill.reset();
    if (m_dft.m_plansPresent)
        m_dft.Destroy();
    m_slotSize = 0;
    m_blockCount = 0;
    m_width = m_height = 0;
    m_nW = m_nH = 0;
    m_pyramidLevels = 0;
    m_frameCount = 0;
    m_frameList.clear();
}

// --- slot store ------------------------------------------------------------------------

void* CEngineImageProcessCombine::GetBuffer(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return nullptr;
    for (int other = 0; other <= kLastAgedSlot; ++other) {
        CEngineImageProcessCombineSLOT& s = m_slots[other];
        if (!s.memory)
            continue;
        if (IsFrameSlot(other)) {
            if (s.age != 0)
                --s.age;
        } else if (s.age != kWorkAgeUnused) {
            ++s.age;
        }
    }
    CEngineImageProcessCombineSLOT& s = m_slots[slot];
    // A swap file that cannot be read ends here: a new empty buffer in its
    // place would lose the slot's content without a word.
    if (!s.memory) {
        if (s.onFile) {
            if (!GetBufferFile(slot))
                return nullptr;
        } else {
            if (!NewBuffer(slot))
                return nullptr;
            if (CKyImage* source = m_sources[slot]) {
                // Its picture holds it: it may go again without a swap file.
                LoadFrame(*source, static_cast<uint32_t*>(s.memory));
            } else if (m_fills[slot]) {
                std::fill_n(static_cast<uint32_t*>(s.memory), int64_t(m_nW) * m_nH, *m_fills[slot]);
                m_fills[slot].reset();
                s.changed = 1;
            }
        }
    }
    ++s.locks;
    s.age = IsFrameSlot(slot) ? kWorkAgeUnused : 0u;
    return s.memory;
}

void CEngineImageProcessCombine::ReleaseLock(int slot)
{
    if (slot >= 0 && slot < kSlots && m_slots[slot].locks > 0)
        --m_slots[slot].locks;
}

void CEngineImageProcessCombine::UpdateBuffer(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    m_slots[slot].changed = 1;
    m_sources[slot] = nullptr;
    ReleaseLock(slot);
}

void CEngineImageProcessCombine::FreeBuffer(int slot)
{
    ReleaseLock(slot);
}

int CEngineImageProcessCombine::CopyBuffer(int from, int to)
{
    void* source = GetBuffer(from);
    if (!source)
        return 0;
    void* target = GetBuffer(to);
    if (!target) {
        FreeBuffer(from);
        return 0;
    }
    std::memmove(target, source, static_cast<size_t>(m_slotSize));
    FreeBuffer(from);
    UpdateBuffer(to);
    return 1;
}

// Every block is held by a locked slot, or no victim's swap file could be written.
void CEngineImageProcessCombine::ShowNoBlock() const
{
    ShowMessage(m_failedWrite.empty() ? std::wstring(L"Out of slots")
                                      : L"Failed to write the swap file " + m_failedWrite);
}

// Gives up the slot's block, if it has one, without touching its record's name.
void CEngineImageProcessCombine::ReleaseBlock(int slot)
{
    CEngineImageProcessCombineSLOT& s = m_slots[slot];
    if (s.block >= 0 && m_blocks[s.block].owner == slot)
        m_blocks[s.block].owner = -1;
    s.memory = nullptr;
    s.block = -1;
}

void* CEngineImageProcessCombine::NewBuffer(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return nullptr;
    ReleaseBlock(slot);
    const int index = LocateFreeSlot();
    if (index < 0) {
        ShowNoBlock();
        return nullptr;
    }
    CEngineImageProcessCombineBLOCK& block = m_blocks[index];
    // No result may depend on what the block held for another slot.
    if (!block.zeroed)
        std::memset(block.address, 0, static_cast<size_t>(m_slotSize));
    block.zeroed = 0;
    block.owner = slot;
    CEngineImageProcessCombineSLOT& s = m_slots[slot];
    s.memory = block.address;
    s.block = index;
    s.locks = 0;
    s.changed = 0;
    s.onFile = 0;
    s.age = IsFrameSlot(slot) ? 0u : kWorkAgeUnused;
    return s.memory;
}

void* CEngineImageProcessCombine::GetBufferFile(int slot)
{
    if (slot < 0 || slot >= kSlots || !m_slots[slot].onFile)
        return nullptr;
    CEngineImageProcessCombineSLOT& s = m_slots[slot];
    if (!s.memory) {
        ++s.locks;
        const int index = LocateFreeSlot();
        --s.locks;
        if (index < 0) {
            ShowNoBlock();
            return nullptr;
        }
        CEngineImageProcessCombineBLOCK& block = m_blocks[index];
        block.zeroed = 0;
        block.owner = slot;
        s.memory = block.address;
        s.block = index;
    }
    s.changed = 0;
    const std::wstring path = SwapFilePath(slot);
    int ok = 0;
    try {
        const int fd = open(KyFolders::ToPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ok = readpfile(fd, s.memory);
            close(fd);
        }
    } catch (const KyText::ConversionError&) {
    }
    if (!ok) {
        ReleaseBlock(slot);
        ShowMessage(L"Failed to read the swap file " + path);
        return nullptr;
    }
    return s.memory;
}

std::wstring CEngineImageProcessCombine::SwapFilePath(int slot, const std::wstring& extension) const
{
    if (m_workFolder.empty() || slot < 0 || slot >= kSlots)
        return {};
    return KyFolders::Join(KyFolders::Join(m_workFolder, kSwapFolder), m_slots[slot].name + L"." + extension);
}

// "CombineWork" is made when the first slot is swapped out, for this user only.
bool CEngineImageProcessCombine::EnsureSwapFolder() const
{
    if (m_workFolder.empty())
        return false;
    try {
        const std::filesystem::path folder = KyFolders::ToPath(KyFolders::Join(m_workFolder, kSwapFolder));
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        struct stat info{};
        return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    } catch (const KyText::ConversionError&) {
        return false;
    }
}

int CEngineImageProcessCombine::SaveBuffer(int slot, const std::wstring& extension)
{
    if (slot < 0 || slot >= kSlots)
        return 0;
    CEngineImageProcessCombineSLOT& s = m_slots[slot];
    if (!s.changed)
        return 1;
    const std::wstring path = SwapFilePath(slot, extension);
    int ok = 0;
    if (s.memory && EnsureSwapFolder()) {
        try {
            const std::filesystem::path file = KyFolders::ToPath(path);
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ok = writepfile(fd, s.memory);
                if (close(fd) != 0)
                    ok = 0;
                // A cut-off file must never be read back as the slot.
                if (!ok)
                    unlink(file.c_str());
            }
        } catch (const KyText::ConversionError&) {
        }
    }
    if (!ok) {
        s.onFile = 0;
        m_failedWrite = path;
    }
    return ok;
}

int CEngineImageProcessCombine::TakeFreshBlock()
{
    for (int index = 0; index < m_blockCount; ++index) {
        CEngineImageProcessCombineBLOCK& block = m_blocks[index];
        if (!block.fresh)
            continue;
        block.fresh = 0;
        void* memory =
            mmap(nullptr, static_cast<size_t>(m_slotSize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // A block the system refuses is dropped; the store goes on with the
        // blocks it has.
        if (memory == MAP_FAILED)
            continue;
        block.address = memory;
        block.zeroed = 1;
        return index;
    }
    return -1;
}

int CEngineImageProcessCombine::ChooseVictim(bool allowChanged, const std::array<bool, kSlots>& refused) const
{
    int victim = -1;
    uint32_t oldest = 0;
    for (int index = 0; index < m_blockCount; ++index) {
        const CEngineImageProcessCombineBLOCK& block = m_blocks[index];
        if (!block.address || block.owner < 0 || refused[index])
            continue;
        const CEngineImageProcessCombineSLOT& s = m_slots[block.owner];
        if (s.locks != 0 || (s.changed && !allowChanged))
            continue;
        // Strictly larger: ties keep the first block, and an age of 0 never wins.
        if (s.age > oldest) {
            oldest = s.age;
            victim = index;
        }
    }
    return victim;
}

int CEngineImageProcessCombine::LocateFreeSlot()
{
    m_failedWrite.clear();
    const int fresh = TakeFreshBlock();
    if (fresh >= 0)
        return fresh;
    for (int index = 0; index < m_blockCount; ++index)
        if (m_blocks[index].address && m_blocks[index].owner < 0)
            return index;
    // Victims whose swap file cannot be written stay in memory, intact and
    // still changed; the next one is tried.
    std::array<bool, kSlots> refused{};
    for (;;) {
        int index = ChooseVictim(false, refused);
        if (index < 0)
            index = ChooseVictim(true, refused);
        if (index < 0)
            return -1;
        const int slot = m_blocks[index].owner;
        CEngineImageProcessCombineSLOT& s = m_slots[slot];
        if (s.changed) {
            if (!SaveBuffer(slot, kSwapExtension)) {
                refused[index] = true;
                continue;
            }
            s.changed = 0;
            s.onFile = 1;
        }
        ReleaseBlock(slot);
        m_failedWrite.clear();
        return index;
    }
}

void CEngineImageProcessCombine::RemoveBuffer(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    ReleaseBlock(slot);
    ResetBuffer(slot);
    m_slots[slot].name = kNotInitialized;
}

void CEngineImageProcessCombine::ResetBuffer(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    CEngineImageProcessCombineSLOT& s = m_slots[slot];
    s.memory = nullptr;
    s.block = -1;
    s.locks = 0;
    s.onFile = 0;
    s.changed = 0;
    s.age = InitialAge(slot);
    m_sources[slot] = nullptr;
    m_fills[slot].reset();
}

void CEngineImageProcessCombine::refresh_used_list()
{
    m_frameList.clear();
    for (int slot = 0; slot < m_frameCount; ++slot)
        if (!m_slots[slot].hidden)
            m_frameList.push_back(slot);
}

void CEngineImageProcessCombine::namebuffers()
{
    static const wchar_t* const names[] = {
        L"Out", L"Picture", L"Backup", L"Depth", L"Svdepth", L"Dftrio", L"Dftgio", L"Dftbio",
        L"Dftrstore", L"Dftgstore", L"Dftbstore", L"Dftfilter"};
    for (int slot = kSlotOut; slot < kSlots; ++slot) {
        if (slot <= kSlotDftFilter)
            m_slots[slot].name = names[slot - kSlotOut];
        else if (slot < kSlotGrab)
            m_slots[slot].name = KyText::FormatW(L"Pyramid%2d", slot);
        else if (slot == kSlotGrab)
            m_slots[slot].name = L"Grab";
        else
            m_slots[slot].name = KyText::FormatW(L"Temp%2d", slot);
    }
}

void CEngineImageProcessCombine::delete_work()
{
    if (m_workFolder.empty())
        return;
    try {
        const std::filesystem::path folder = KyFolders::ToPath(KyFolders::Join(m_workFolder, kSwapFolder));
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::filesystem::path& file = it->path();
            if (file.extension() == ".czb" && !std::filesystem::is_directory(it->symlink_status(error)))
                files.push_back(file);
        }
        for (const std::filesystem::path& file : files)
            std::filesystem::remove(file, error);
        std::filesystem::remove(folder, error);
    } catch (const KyText::ConversionError&) {
    }
}
