#include "info/scene_geometry.h"

#include <cstddef>

#include "numbers/number_text.h"

namespace tamrix {

namespace {

// The constants of the scene's height field: 640 by 480 with 256 height steps. The integers
// enter the arithmetic exactly; 1.3 is the double nearest to it, not a single.
Extended two() { return Extended::fromInt64(2); }
Extended heightSteps() { return Extended::fromInt64(256); }
Extended fieldWidth() { return Extended::fromInt64(640); }
Extended fieldDepth() { return Extended::fromInt64(480); }
Extended depthDivisor() { return Extended::fromInt64(258311); }
Extended depthFactor() { return Extended::fromDouble(1.3); }

Extended ext(float value) { return Extended::fromFloat(value); }

// factor * ((a + b) / 2): add, halve, then multiply, each rounded in extended precision.
float scaledMean(float a, float b, const Extended& factor, Site site) {
    ArithFlags flags;
    const Extended sum = add(ext(a), ext(b), flags);
    raiseArithFailure(flags, site);
    const Extended mean = divide(sum, two(), flags);
    raiseArithFailure(flags, site);
    const Extended scaled = multiply(factor, mean, flags);
    raiseArithFailure(flags, site);
    return roundToSingle(scaled, site);
}

float heightOf(float value, Site site) {
    ArithFlags flags;
    const Extended scaled = multiply(heightSteps(), ext(value), flags);
    raiseArithFailure(flags, site);
    return roundToSingle(scaled, site);
}

void takeValues(const ValueList& values, WorkingValues& working, int first) {
    for (int position = first; position < first + 3; ++position) {
        working.v[static_cast<std::size_t>(position)] = valueAt(values, position);
    }
}

// A point of the height field from the three values at `first` and line 4's first two:
// 640 times the mean of the first values, 256 times the third, 480 times the mean of the
// second. The components are worked out in that order, so a failure names the first one.
Triple fieldPoint(const WorkingValues& working, int first, Site base) {
    const auto& v = working.v;
    const auto at = [&](int offset) { return v[static_cast<std::size_t>(first + offset)]; };
    Triple point;
    point.first = scaledMean(at(0), v[1], fieldWidth(), siteAt(base, 1));
    point.second = heightOf(at(2), siteAt(base, 2));
    point.third = scaledMean(at(1), v[2], fieldDepth(), siteAt(base, 3));
    return point;
}

}  // namespace

void deriveHeightScale(const ValueList& values, WorkingValues& working, SceneGeometry& geometry) {
    takeValues(values, working, 1);
    ArithFlags flags;
    const Extended scale = divide(heightSteps(), ext(working.v[3]), flags);
    raiseArithFailure(flags, Site::heightScale);
    geometry.heightScale = roundToSingle(scale, Site::heightScale);
}

void deriveDirectionDepth(std::string_view line10, WorkingValues& working, SceneGeometry& geometry) {
    const Text window = substring(line10, 14, 35, Site::depthNumber);
    working.depthNumber = roundToSingle(parseNumber(window), Site::depthNumber);
    ArithFlags flags;
    // The quotient is not stored: it goes on in extended precision.
    const Extended quotient = divide(ext(working.depthNumber), depthDivisor(), flags);
    raiseArithFailure(flags, Site::depthQuotient);
    const Extended depth = multiply(depthFactor(), quotient, flags);
    raiseArithFailure(flags, Site::directionDepth);
    geometry.directionDepth = roundToSingle(depth, Site::directionDepth);
}

void deriveCameraLocation(const ValueList& values, WorkingValues& working, SceneGeometry& geometry) {
    takeValues(values, working, 4);
    geometry.cameraLocation = fieldPoint(working, 4, Site::cameraLocation);
}

void deriveLookAt(const ValueList& values, WorkingValues& working, SceneGeometry& geometry) {
    takeValues(values, working, 7);
    geometry.lookAt = fieldPoint(working, 7, Site::lookAt);
}

void deriveSky(const ValueList& values, WorkingValues& working, SceneGeometry& geometry) {
    takeValues(values, working, 10);
    // The viewer's second and third values change places; no arithmetic.
    geometry.sky = Triple{working.v[10], working.v[12], working.v[11]};
}

}  // namespace tamrix
