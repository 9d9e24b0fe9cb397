#pragma once
// CEngineImageProcessLabeling: finds the connected regions of an 8-bit mask,
// numbers them from 1 in the order their first pixels come in row-major scan
// order, and keeps per label the pixel count, the bounding rectangle, whether
// the region touches the image border, and its first pixel (the seed).
//
// The mask is width x height bytes, rows packed without padding; pixel (x, y)
// is byte x + y * width. The caller's mask is only read. The results stay
// valid until the next labelling. The regions are found from the runs of the
// mask's rows (MaskRuns), so the mask is read once and the label map written
// once, run by run.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyRect.h"
#include "Engine/ImageProcess/MaskRuns.h"

#include <QPoint>

#include <list>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

class ENGINE_API CEngineImageProcessLabeling
{
public:
    // Marks a label-map entry that belongs to no region.
    static constexpr int kNoLabel = -1;
    // The connectivity values; any other value joins no neighbours, so every
    // foreground pixel is a region of its own.
    static constexpr int kFourNeighbours = 0;
    static constexpr int kEightNeighbours = 1;

    CEngineImageProcessLabeling();
    virtual ~CEngineImageProcessLabeling();
    CEngineImageProcessLabeling(const CEngineImageProcessLabeling&) = delete;
    CEngineImageProcessLabeling& operator=(const CEngineImageProcessLabeling&) = delete;

    // Labels the mask and returns the label count (0 without foreground). The
    // background is 0, or 255 when invert is non-zero; every other byte is
    // foreground.
    int DoLabeling(unsigned char* buffer, int width, int height, int connectivity, int invert);

    // -1 when the label is not in the table.
    int GetPixelCount(int label);
    // Inclusive pixel bounds; all four values -1.0 when the label is not in the table.
    CKyRect GetLabelBound(int label);
    // 0 when the label is not in the table.
    int IsTouchBorder(int label);
    // One int per pixel, row-major; null before the first labelling and after CleanUp.
    int* GetLabelingMap();
    // The first pixel of each label, in label order.
    std::list<QPoint>* GetLabelSeeds();

    // Frees the label map; the count, the seeds and the tables stay.
    void CleanUp();

    static int INTCompare(const int* a, const int* b);

private:
    // What a labelling learns of one region before it goes into the tables.
    struct Region
    {
        int seedX;
        int seedY;
        int pixels;
        int left;
        int top;
        int right;
        int bottom;
        int touchBorder;
    };

    // The steps of a labelling: the regions of the runs in the order of
    // their first runs, then the label map run by run.
    void LabelRuns();
    void WriteLabelMap(int width, int height);

    std::unique_ptr<int[]> m_labelMap;
    int m_count = 0;
    std::list<QPoint> m_seeds;
    MaskRuns m_runs;
    // The label of each run.
    std::vector<int> m_runLabels;
    // The tables take their nodes from a store of their own, given back
    // whole at the next labelling rather than node by node.
    std::pmr::monotonic_buffer_resource m_tableNodes;
    std::pmr::unordered_map<int, int> m_pixelCounts{&m_tableNodes};
    std::pmr::unordered_map<int, CKyRect> m_bounds{&m_tableNodes};
    std::pmr::unordered_map<int, int> m_touchBorder{&m_tableNodes};
    std::vector<Region> m_regions;
};
