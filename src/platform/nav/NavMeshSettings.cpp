/*
 * Checks the build settings in a fixed order and returns the text for the first broken rule, or an
 * empty string when all hold; nothing is clamped or corrected.
 */
#include "platform/nav/NavMeshSettings.h"

#include <cmath>

namespace hv {

std::string NavMeshSettings::validate() const {
    // Infinity is above 0, so it needs the finite test to be refused. The range tests below need
    // it for NaN too, since NaN < 0 is false.
    auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    if (!positive(cellSize)) return "cell size must be above 0";
    if (!positive(cellHeight)) return "cell height must be above 0";
    if (!positive(agentHeight)) return "agent height must be above 0";
    // Both heights are known to be positive here. With a cell height of 0.5, an agent height of
    // 1.4 fails and 1.5 passes.
    if (agentHeight < cellHeight * 3) return "agent height must be at least three cell heights";
    if (!std::isfinite(agentRadius) || agentRadius < 0) return "agent radius must not be negative";
    if (!std::isfinite(maxClimb) || maxClimb < 0) return "climb height must not be negative";
    if (!std::isfinite(maxSlopeDegrees) || maxSlopeDegrees < 0 || maxSlopeDegrees >= 90)
        return "slope must be from 0 up to (not including) 90 degrees";
    if (!std::isfinite(minIslandArea) || minIslandArea < 0 || !std::isfinite(mergeRegionArea) ||
        mergeRegionArea < 0)
        return "region areas must not be negative";
    if (!std::isfinite(maxEdgeLength) || maxEdgeLength < 0 || !std::isfinite(maxEdgeError) ||
        maxEdgeError < 0)
        return "edge length and error must not be negative";
    if (!std::isfinite(detailSampleDistance) || !std::isfinite(detailMaxError) || detailMaxError < 0)
        return "detail sampling values must be finite";
    if (maxGridCells <= 0) return "the largest grid must be at least one cell";
    return {};
}

}  // namespace hv
