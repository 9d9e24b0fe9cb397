/*
 * Makes a DXF read all or nothing. The size of the caller's vector is noted first, then a callback
 * object on the stack appends to that vector while the reader parses the file. A failed read or an
 * exception deletes what was added and cuts the vector back to the noted size.
 */
#include "Engine/Dxf/EngineDxfConverter.h"

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Dxf/EngineDxfInterface.h"
#include "Platform/Dxf/KyDxfReader.h"

namespace {

// Deletes the objects appended to output from index on, and drops them.
void DropFrom(std::vector<CEngineDrawObjectBase*>& output, std::size_t first)
{
    for (std::size_t i = first; i < output.size(); ++i)
        delete output[i];
    output.resize(first);
}

} // namespace

CEngineDxfConverter::CEngineDxfConverter(CEngineObjectManager* objectManager) : m_pObjectManager(objectManager) {}

CEngineDxfConverter::~CEngineDxfConverter() = default;

int CEngineDxfConverter::Read(const std::wstring& path, std::vector<CEngineDrawObjectBase*>* output, int width,
                              int height)
{
    if (output == nullptr)
        return 0;
    const std::size_t before = output->size();
    CEngineDxfInterface callbacks(m_pObjectManager, output);
    callbacks.m_nImageWidth = width;
    callbacks.m_nImageHeight = height;
    CKyDxfReader reader(CEngineDxfInterface::FileName(path));
    bool read = false;
    try {
        // The reader can succeed on a drawing whose coordinates overflow in pixels; the callbacks'
        // own flag turns that into a failed read too.
        read = reader.Read(callbacks) && !callbacks.HasUnplaceableEntity();
    } catch (...) {
        // Out of memory: nothing of this drawing stays behind.
        DropFrom(*output, before);
        throw;
    }
    if (!read) {
        DropFrom(*output, before);
        return 0;
    }
    return 1;
}
