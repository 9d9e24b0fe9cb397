#pragma once
// CEngineImageProcessFloodFiller: replaces the 4-connected region of equal
// bytes around a seed of an 8-bit buffer by a new value, span by span from an
// explicit stack. The buffer is width x height bytes, rows packed without
// padding; pixel (x, y) is byte x + y * width.

#include "Engine/Foundation/EngineExport.h"

#include <QPoint>

#include <vector>

class ENGINE_API CEngineImageProcessFloodFiller
{
public:
    CEngineImageProcessFloodFiller();
    virtual ~CEngineImageProcessFloodFiller();

    // 1 when filled; 0, with nothing changed, when the seed lies outside the
    // buffer or already has the new value.
    int Fill(unsigned char* buffer, int width, int height, int x, int y, unsigned char newValue);

    // Sets the bytes of row y from the smaller to the larger of x1 and x2,
    // both included (height is not used).
    void fillLine(unsigned char* buffer, int width, int height, int x1, int x2, int y, unsigned char value);

private:
    // Pushes the first pixel of every run of old bytes in row y between left and right.
    void PushRuns(const unsigned char* buffer, int width, int left, int right, int y, unsigned char old);

    std::vector<QPoint> m_stack;
};
