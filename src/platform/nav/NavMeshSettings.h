// How a navigation mesh is built: the size of the units that walk it and the voxel resolution.
// The defaults suit human-sized soldiers on a battlefield of about 200 x 200 metres.
#pragma once

#include <string>

namespace hv {

struct NavMeshSettings {
    float agentRadius = 0.5f;  // walls and obstacles are kept this far from the walkable surface
    float agentHeight = 2.0f;  // headroom needed to walk under something
    float maxClimb = 0.4f;     // highest step walked up
    float maxSlopeDegrees = 45.0f;
    float cellSize = 0.25f;             // horizontal voxel size; smaller is finer and slower to build
    float cellHeight = 0.2f;            // vertical voxel size
    float minIslandArea = 2.0f;         // square metres; smaller separate patches are dropped
    float mergeRegionArea = 20.0f;      // square metres; smaller regions are merged into neighbours
    float maxEdgeLength = 12.0f;        // metres; longer border edges are split
    float maxEdgeError = 1.3f;          // cells; how far a simplified border may stray from the voxels
    float detailSampleDistance = 6.0f;  // cells between height samples of the detail mesh
    float detailMaxError = 1.0f;        // cell heights the detail mesh may stray from the voxels
    // Largest grid, in cells along one side; a larger field needs a larger cell size.
    int maxGridCells = 4096;

    // Empty when the settings can be built with, else what is wrong.
    std::string validate() const;
};

}  // namespace hv
