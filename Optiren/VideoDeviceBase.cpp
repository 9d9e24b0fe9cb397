/*
 * Supplies the defaults of a camera device: geometry accessors, the frame buffer and the property
 * archives, while Open and the snapshot calls do no camera work here. GetFrame and CopyFrame hold
 * m_mutex shared while they copy out of m_pFrameBuffer, and reset the frame event once the bytes
 * are out. Sizes come from FrameSize, which goes through the virtual getters, so an override of
 * GetHeight or GetEffWidth changes what is copied and allocated.
 */
#include "Optiren/VideoDeviceBase.h"

#include "Optiren/OptirenManagerDummy.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {

// An archive name names one file in the camera library's folder, nothing else.
bool IsPlainFileName(const std::wstring& name)
{
    // Refusing separators and the two dot names keeps the joined path directly in the folder:
    // "cam1" passes, "../cam1" does not. An embedded null could cut the name short where a
    // terminated string is expected.
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\") == std::wstring::npos &&
           name.find(L'\0') == std::wstring::npos;
}

} // namespace

CVideoDeviceBase::CVideoDeviceBase() = default;

CVideoDeviceBase::~CVideoDeviceBase() = default;

int CVideoDeviceBase::Open(int, const wchar_t*, int)
{
    return 0;
}

int CVideoDeviceBase::IsOpened()
{
    return m_bOpened;
}

int CVideoDeviceBase::Close(int)
{
    m_bOpened = 0;
    return 0;
}

std::wstring& CVideoDeviceBase::GetModuleName()
{
    return m_strModuleName;
}

int CVideoDeviceBase::GetWidth()
{
    return m_nWidth;
}

void CVideoDeviceBase::SetWidth(int width)
{
    m_nWidth = width;
}

int CVideoDeviceBase::GetEffWidth()
{
    // At 24 bits a width of 642 gives 3 x 642 = 1926 bytes, padded to 1928.
    return OptirenRowStride(m_nWidth, m_nBPP);
}

int CVideoDeviceBase::GetHeight()
{
    return m_nHeight;
}

void CVideoDeviceBase::SetHeight(int height)
{
    m_nHeight = height;
}

int CVideoDeviceBase::GetSnapWidth()
{
    return m_nSnapWidth;
}

int CVideoDeviceBase::GetSnapEffWidth()
{
    return OptirenRowStride(m_nSnapWidth, GetBPP());
}

int CVideoDeviceBase::GetSnapHeight()
{
    return m_nSnapHeight;
}

int CVideoDeviceBase::IsSnapAvailable()
{
    return m_bSnapAvailable;
}

int CVideoDeviceBase::GetBPP()
{
    return m_nBPP;
}

void CVideoDeviceBase::SetBPP(int bitsPerPixel)
{
    m_nBPP = bitsPerPixel;
}

int CVideoDeviceBase::EnumConnectedDevice(std::vector<__OptirenModuleInfo>&)
{
    return 0;
}

int CVideoDeviceBase::Reserved()
{
    return 0;
}

int CVideoDeviceBase::GetFrame(uint8_t* destination)
{
    if (!destination)
        return 0;
    {
        std::shared_lock lock(m_mutex);
        const size_t size = FrameSize();
        // A geometry set larger than the buffer would read past its end.
        if (!m_pFrameBuffer || size > m_frameBufferSize)
            return 0;
        std::memcpy(destination, m_pFrameBuffer.get(), size);
    }
    // A frame that arrived during the copy is not reported twice.
    m_frameEvent.Reset();
    return 1;
}

int CVideoDeviceBase::CopyFrame(uint8_t* destination, size_t destinationSize, FrameGeometry* geometry)
{
    if (!destination)
        return 0;
    {
        std::shared_lock lock(m_mutex);
        if (!m_pFrameBuffer)
            return 0;
        const size_t size = FrameSize();
        // Tested before the buffer bound, so a caller whose buffer no longer fits gets -1 and can
        // size it again, even while the frame buffer is still too small for the new geometry.
        if (size != destinationSize)
            return -1;
        if (size > m_frameBufferSize)
            return 0;
        std::memcpy(destination, m_pFrameBuffer.get(), size);
        if (geometry)
            *geometry = {GetWidth(), GetHeight(), GetBPP()};
    }
    m_frameEvent.Reset();
    return 1;
}

int CVideoDeviceBase::GetSnapFrame(uint8_t*)
{
    return 0;
}

int CVideoDeviceBase::Snap()
{
    return 1;
}

CVideoDevicePropertiesBase* CVideoDeviceBase::GetProperties()
{
    return &m_properties;
}

int CVideoDeviceBase::SaveProperties(const wchar_t* name)
{
    // Loaded once from the atomic, so the null test and the call use the same pointer.
    COptirenManagerDummy* manager = m_pManager;
    // A null name falls back to the module name, but an empty string does not: it fails
    // IsPlainFileName and nothing is saved.
    const std::wstring leaf = name ? std::wstring(name) : m_strModuleName;
    const std::wstring folder = manager ? manager->GetAppDataPath() : std::wstring();
    // Nothing is written while the folder is unknown; errors stay inside.
    if (!folder.empty() && IsPlainFileName(leaf))
        m_properties.SaveArchive(folder + L"/" + leaf);
    return 1;
}

int CVideoDeviceBase::LoadProperties(const wchar_t* name)
{
    COptirenManagerDummy* manager = m_pManager;
    const std::wstring leaf = name ? std::wstring(name) : m_strModuleName;
    const std::wstring folder = manager ? manager->GetAppDataPath() : std::wstring();
    // The tests short-circuit, so an unknown folder or an unusable name also ends in
    // ResetProperties, whose base version leaves the map as it is.
    if (folder.empty() || !IsPlainFileName(leaf) || !m_properties.LoadArchive(folder + L"/" + leaf))
        ResetProperties();
    return 1;
}

void CVideoDeviceBase::ResetProperties()
{
}

int CVideoDeviceBase::SetupDevice(uint32_t)
{
    return 1;
}

int CVideoDeviceBase::GetPropAvailable(std::vector<__OptirenSetupProp>& entries)
{
    entries = m_setupProps;
    return 1;
}

int CVideoDeviceBase::GetDeviceType()
{
    return m_nDeviceType;
}

std::shared_mutex* CVideoDeviceBase::GetMutex()
{
    return &m_mutex;
}

CKyEvent* CVideoDeviceBase::GetFrameEvent()
{
    return &m_frameEvent;
}

uint8_t* CVideoDeviceBase::GetFrameBuffer()
{
    return m_pFrameBuffer.get();
}

uint8_t* CVideoDeviceBase::AllocFrameBuffer(int byteCount)
{
    // Freed first, so the old and new buffers are not held together and a failed allocation leaves
    // a null pointer with size 0.
    FreeFrameBuffer();
    if (byteCount < 0)
        throw std::bad_alloc();
    m_pFrameBuffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(byteCount));
    m_frameBufferSize = static_cast<size_t>(byteCount);
    return m_pFrameBuffer.get();
}

void CVideoDeviceBase::SetManager(COptirenManagerDummy* manager)
{
    m_pManager = manager;
}

COptirenManagerDummy* CVideoDeviceBase::GetManager()
{
    return m_pManager;
}

bool CVideoDeviceBase::AllocateZeroedFrameBuffer()
{
    const size_t size = FrameSize();
    try {
        // AllocFrameBuffer takes an int: 40000 x 20000 at 24 bits is 2400000000 bytes, above the
        // limit of 2147483647, and would not survive the cast.
        if (size > kLargestFrame)
            throw std::bad_alloc();
        std::memset(AllocFrameBuffer(static_cast<int>(size)), 0, size);
        return true;
    } catch (const std::bad_alloc&) {
        // Needed for the throw above, which comes before AllocFrameBuffer has released the old
        // buffer.
        FreeFrameBuffer();
        return false;
    }
}

void CVideoDeviceBase::FreeFrameBuffer()
{
    m_pFrameBuffer.reset();
    m_frameBufferSize = 0;
}

size_t CVideoDeviceBase::FrameSize()
{
    const int height = GetHeight();
    const int stride = GetEffWidth();
    if (height <= 0 || stride <= 0)
        return 0;
    return static_cast<size_t>(height) * static_cast<size_t>(stride);
}
