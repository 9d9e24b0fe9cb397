#pragma once
// The particle-analysis tests' pictures: a thresholded buffer (rows top first)
// with shapes drawn into it, the colour picture the particles read (24 bits,
// stored bottom-up as every CKyImage), a program and the object manager that
// receives the particles, which it deletes at the end.

#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Program/EngineMeasureProgramObjectParticleAnalysis.h"
#include "Engine/Program/EngineProgramParticleAnalysis.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace ParticleTest {

using Particle = CEngineMeasureProgramObjectParticleAnalysis;

struct Rgb
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

class Scene
{
public:
    Scene(int width, int height, Rgb background = {10, 20, 30})
        : width(width), height(height), buffer(static_cast<std::size_t>(width) * height, 0)
    {
        source.Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Colour(x, y, background);
        program.SetMinOjbectSize(1);
        program.Set8Neighbors(1);
    }
    ~Scene() { manager.RemoveAll(1); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Picture coordinates: y counted from the top row.
    void Set(int x, int y, uint8_t value = 255) { buffer[static_cast<std::size_t>(y) * width + x] = value; }
    uint8_t Value(int x, int y) const { return buffer[static_cast<std::size_t>(y) * width + x]; }
    void Colour(int x, int y, Rgb c)
    {
        source.SetPixelColor(x, height - 1 - y, RGBQUAD{c.blue, c.green, c.red, 0}, 0);
    }
    void Rectangle(int left, int top, int right, int bottom, uint8_t value = 255)
    {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                Set(x, y, value);
    }
    // Every pixel whose centre the predicate takes.
    void Shape(const std::function<bool(double x, double y)>& inside, uint8_t value = 255)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (inside(x, y))
                    Set(x, y, value);
    }
    void Disc(double cx, double cy, double radius, uint8_t value = 255)
    {
        Shape(
            [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; },
            value);
    }

    int Run(double aoiArea = 0.0, int separate = 0, double tolerance = 10.0, double blur = 0.0)
    {
        return program.DoRun(&source, buffer.data(), width, height, separate, tolerance, blur, aoiArea,
                             borderPoints, &manager);
    }

    int Count() { return manager.GetObjectsCount(); }
    Particle& At(int index)
    {
        CEngineDrawObjectBase* object = nullptr;
        manager.GetObjectW(index, object);
        return *dynamic_cast<Particle*>(object);
    }
    double Result(int index, int id) { return MeasureTest::Raw(At(index), id); }

    const int width;
    const int height;
    std::vector<uint8_t> buffer;
    CKyImage source;
    CEngineProgramParticleAnalysis program;
    CEngineObjectManager manager;
    CKyPoint3DArray borderPoints;
};

} // namespace ParticleTest
