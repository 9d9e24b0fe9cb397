#pragma once
// The numbers that name measurement kinds and result types, shared by every
// measurement, reader and report: the type ids of the objects that measure, and
// the result type ids that value sets, labels and result properties carry.

namespace EngineMeasureType {

// Measurement shapes: 1000 plus the drawable kind of their shape.
inline constexpr int kPoint = 1001;
inline constexpr int kLine = 1002;
inline constexpr int kCircle = 1003;
inline constexpr int kEllipse = 1004;
inline constexpr int kPolyline = 1005;
inline constexpr int kPolygon = 1006;
inline constexpr int kRectangle = 1007;
inline constexpr int kArc = 1008;
// Objects of the analysis programs.
inline constexpr int kProgramObject = 1100;
inline constexpr int kProgramObjectLast = 1101;
// Constructed measurements; the constructed angle keeps its angles unturned.
inline constexpr int kCombineFirst = 10001;
inline constexpr int kCombineCenterPoint = 10001;
inline constexpr int kCombineIntersectionPoint = 10002;
inline constexpr int kCombineDistance = 10003;
inline constexpr int kCombineAngle = 10004;
inline constexpr int kCombineSegmentPoint = 10005;
inline constexpr int kCombineLine = 10006;
inline constexpr int kCombineCircle = 10007;
inline constexpr int kCombineArc = 10008;
inline constexpr int kCombineEllipse = 10009;
inline constexpr int kCombineStraightness = 10010;
inline constexpr int kCombineCircularity = 10011;
inline constexpr int kCombineConcentricity = 10012;
inline constexpr int kCombineParallelism = 10013;
inline constexpr int kCombinePerpendicularity = 10014;
inline constexpr int kCombineFlatness = 10015;
inline constexpr int kCombineLast = 10015;
// The offset copy that the combine manager makes of its sources (an option type only).
inline constexpr int kCombineOffsetCopy = 11000;
// Alignment objects.
inline constexpr int kAlignFirst = 11001;
inline constexpr int kAlignXY = 11001;
inline constexpr int kAlignXAxis = 11002;
inline constexpr int kAlignYAxis = 11003;
inline constexpr int kAlignXMove = 11004;
inline constexpr int kAlignYMove = 11005;
inline constexpr int kAlignXRotate = 11006;
inline constexpr int kAlignKey = 11007;
inline constexpr int kAlignLast = 11007;

} // namespace EngineMeasureType

namespace EngineMeasureResult {

inline constexpr int kX = 1;
inline constexpr int kY = 2;
inline constexpr int kZ = 3;
inline constexpr int kDistance = 4;
inline constexpr int kDistanceX = 5;
inline constexpr int kDistanceY = 6;
inline constexpr int kAngle = 7;
inline constexpr int kRadius = 8;
inline constexpr int kDiameter = 9;
inline constexpr int kStraightness = 10;
inline constexpr int kLength = 11;
inline constexpr int kArea = 12;
inline constexpr int kPosition = 13;
inline constexpr int kZDistance = 14;
inline constexpr int kCircularity = 15;
inline constexpr int kConcentricity = 16;
inline constexpr int kParallelism = 17;
inline constexpr int kPerpendicularity = 18;
inline constexpr int kFlatness = 19;
inline constexpr int kMajorRadius = 20;
inline constexpr int kMinorRadius = 21;
inline constexpr int kMajorDiameter = 22;
inline constexpr int kMinorDiameter = 23;
inline constexpr int kWidth = 24;
inline constexpr int kHeight = 25;
inline constexpr int kFeretMinimum = 26;
inline constexpr int kFeretMaximum = 27;
inline constexpr int kFeretMean = 28;
inline constexpr int kFeretAngle = 29;
inline constexpr int kFeretRatio = 30;
inline constexpr int kPixelValue = 91;
// Particle results run from 101 to 139; these are the areas among them and
// the Feret angle.
inline constexpr int kParticleFirst = 101;
inline constexpr int kParticleArea = 101;
inline constexpr int kParticleHoleArea = 105;
inline constexpr int kParticleAreaWithHoles = 108;
inline constexpr int kParticleBoundingBoxArea = 112;
inline constexpr int kParticleFeretMinimum = 118;
inline constexpr int kParticleFeretAngle = 121;
inline constexpr int kParticleFeretRatio = 122;
inline constexpr int kParticleLast = 139;

} // namespace EngineMeasureResult
