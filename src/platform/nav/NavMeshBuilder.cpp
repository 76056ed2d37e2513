/*
 * Turns ground triangles, ground boxes and obstacle boxes into a Detour navigation mesh by way of
 * Recast's voxel pipeline. The add calls check and gather input; the first bad input is remembered
 * and makes each build fail until clear() is called. A build voxelises the ground, cuts out the
 * obstacles, shrinks the surface by the agent radius, divides it into regions, traces these into
 * polygons and packs them into one tile. The gathered input is left unchanged by a build, and a
 * failure comes back as a message beside a null mesh.
 */
#include "platform/nav/NavMeshBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <string_view>

#include "platform/core/Value.h"

namespace hv {
namespace {

constexpr unsigned short kWalkableFlag = 1;  // polygons with no flag are skipped by every query
// Six is also the most that Detour accepts per polygon, so raising this makes dtCreateNavMeshData
// refuse the mesh.
constexpr int kMaxVertsPerPolygon = 6;
// Size of the query's node pool, which bounds how many nodes one path search can visit.
constexpr int kQueryNodes = 2048;

// Keeps the last error line of the voxel pipeline so that a failed step can say why.
class BuildContext : public rcContext {
public:
    // The base class starts with logging and timers both on; only the log is needed here.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // A later error replaces an earlier one. The length is clamped because a negative value
        // would turn into a huge size_t.
        if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<size_t>(std::max(len, 0)));
    }
};

// Recast objects come from Recast's own allocator, so each has to go back through its matching
// free call instead of plain delete.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// The face table in addGroundBox depends on this numbering: corner 5 (binary 101) lies at +x, -y,
// +z before the rotation. Normalising keeps the quaternion's length from affecting the box's size.
std::array<Vec3, 8> boxCorners(const NavBox& box) {
    std::array<Vec3, 8> corners;
    Vec3 half = box.size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        Vec3 local{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
        corners[static_cast<size_t>(i)] = box.center + box.rotation.normalized() * local;
    }
    return corners;
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(const NavBox& b) {
    return finite(b.center) && finite(b.size) && std::isfinite(b.rotation.x) && std::isfinite(b.rotation.y) &&
           std::isfinite(b.rotation.z) && std::isfinite(b.rotation.w);
}

std::string describe(Vec3 v) {
    return Value(v).toLiteral();
}

// Beyond the world's extent single-precision coordinates grow too coarse for the voxel grid, and
// the mesh build's own fixed-size buffers overflow on what that coarseness makes of the surface.
bool withinWorld(Vec3 v) {
    return std::fabs(v.x) <= kWorldExtent && std::fabs(v.y) <= kWorldExtent && std::fabs(v.z) <= kWorldExtent;
}

bool withinWorld(const NavBox& b) {
    // Testing the turned corners catches a box whose centre is inside the limit but whose end
    // sticks out. The corners are enough, since the box and the allowed region are both convex.
    for (const Vec3& c : boxCorners(b))
        if (!withinWorld(c)) return false;
    return true;
}

const std::string kBeyondWorld = "reaches beyond the world's extent (" +
                                 std::to_string(static_cast<int>(kWorldExtent)) + " from the origin)";

// Convex hull of the corners seen from above, as x, z pairs in order (monotone chain).
std::vector<float> footprint(const std::array<Vec3, 8>& corners) {
    // The hull lies in the ground plane, so the y of each Vec2 holds a world z.
    std::vector<Vec2> pts;
    for (const Vec3& c : corners)
        pts.push_back({c.x, c.z});
    std::sort(pts.begin(), pts.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Positive when o, a, b turn left: (0,0), (1,0), (1,1) gives 1 * 1 - 0 * 1 = 1. Zero means
    // that they lie on one line or coincide.
    auto turn = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Vec2> hull(pts.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        // Popping on zero as well drops collinear and repeated points. An unrotated box gives each
        // x, z pair twice, once from its top and once from its bottom, and the repeats vanish
        // here.
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    // The way back starts at the last point but one, as the last is already on the hull, and
    // `lower` keeps it from popping the chain built by the first pass.
    for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    // The second pass ends on the starting point again, so that last entry is dropped. Points all
    // on one line leave two entries, which the obstacle loop recognises as having no area.
    hull.resize(k > 0 ? k - 1 : 0);
    // Recast wants x, y, z triples; the height is not read.
    std::vector<float> out;
    for (Vec2 p : hull)
        out.insert(out.end(), {p.x, 0.0f, p.y});
    return out;
}

}  // namespace

// All checks come before the first insert, so a rejected call adds nothing, and a message already
// recorded by an earlier call is kept.
void NavMeshBuilder::addGroundTriangles(std::span<const Vec3> vertices, std::span<const int> indices) {
    if (indices.size() % 3 != 0) {
        if (inputError_.empty())
            inputError_ = "ground triangles: " + std::to_string(indices.size()) +
                          " indices is not a whole number of triangles";
        return;
    }
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (!finite(vertices[i])) {
            if (inputError_.empty())
                inputError_ = "ground triangles: vertex " + std::to_string(i) + " is not a finite number";
            return;
        }
        if (!withinWorld(vertices[i])) {
            if (inputError_.empty())
                inputError_ = "ground triangles: vertex " + std::to_string(i) + " at " +
                              describe(vertices[i]) + " " + kBeyondWorld;
            return;
        }
    }
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertices.size()) {
            if (inputError_.empty())
                inputError_ = "ground triangles: index " + std::to_string(i) + " (" +
                              std::to_string(indices[i]) + ") is outside the " +
                              std::to_string(vertices.size()) + " vertices";
            return;
        }
    }
    // Indices count from 0 within each call, so they are shifted past the vertices already
    // gathered. With 24 floats stored, base is 8 and index 2 becomes 10.
    int base = static_cast<int>(vertices_.size() / 3);
    for (const Vec3& v : vertices)
        vertices_.insert(vertices_.end(), {v.x, v.y, v.z});
    for (int i : indices)
        triangles_.push_back(base + i);
}

void NavMeshBuilder::addGroundBox(const NavBox& box) {
    if (!finite(box)) {
        if (inputError_.empty()) inputError_ = "ground box at " + describe(box.center) + " is not finite";
        return;
    }
    if (!withinWorld(box)) {
        if (inputError_.empty()) inputError_ = "ground box at " + describe(box.center) + " " + kBeyondWorld;
        return;
    }
    std::array<Vec3, 8> c = boxCorners(box);
    // Corner i has +x when bit 0 is set, +y with bit 1, +z with bit 2; the walkability test ignores
    // winding, so each face only has to be two triangles.
    static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                                         {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    std::vector<int> indices;
    // Splits each face along the diagonal from its first corner: {0, 1, 3, 2} becomes triangles 0,
    // 1, 3 and 0, 3, 2. The corners must therefore be listed in order around the face.
    for (const auto& f : kFaces)
        indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    addGroundTriangles(c, indices);
}

void NavMeshBuilder::addObstacle(const NavBox& box) {
    if (!finite(box)) {
        if (inputError_.empty()) inputError_ = "obstacle at " + describe(box.center) + " is not finite";
        return;
    }
    if (!withinWorld(box)) {
        if (inputError_.empty()) inputError_ = "obstacle at " + describe(box.center) + " " + kBeyondWorld;
        return;
    }
    // Kept as a box, unlike the ground, because the build needs its footprint and height range and
    // not its triangles.
    obstacles_.push_back(box);
}

// The settings stay as they are. Emptying inputError_ is what lets a build go ahead again after
// bad input.
void NavMeshBuilder::clear() {
    vertices_.clear();
    triangles_.clear();
    obstacles_.clear();
    inputError_.clear();
}

// Exceptions such as std::bad_alloc from the vectors become an error result, so a caller handles
// them like any other failed build.
NavMeshBuildResult NavMeshBuilder::build() const {
    try {
        return buildOrThrow();
    } catch (const std::exception& e) {
        return {nullptr, std::string("navigation mesh: ") + e.what()};
    } catch (...) {
        return {nullptr, "navigation mesh: unknown failure"};
    }
}

NavMeshBuildResult NavMeshBuilder::buildOrThrow() const {
    auto started = std::chrono::steady_clock::now();
    auto fail = [](std::string_view why) {
        return NavMeshBuildResult{nullptr, "navigation mesh: " + std::string(why)};
    };
    if (!inputError_.empty()) return fail(inputError_);
    if (std::string bad = settings_.validate(); !bad.empty()) return fail(bad);
    if (triangles_.empty())
        return fail("there is no ground (no ground triangles or ground boxes were given)");

    const NavMeshSettings& s = settings_;
    const int vertexCount = static_cast<int>(vertices_.size() / 3);
    const int triangleCount = static_cast<int>(triangles_.size() / 3);
    BuildContext ctx;
    // Adds the last error Recast logged, if there was one, to the name of the failed step.
    auto stepFailed = [&](std::string_view step) {
        std::string why(step);
        if (!ctx.lastError.empty()) why += " (" + ctx.lastError + ")";
        return fail(why);
    };

    float bmin[3], bmax[3];
    // Only ground vertices count, so an obstacle never widens the grid. With the shift below,
    // ground at y 0 and 0.2 m cells start the grid at -0.1998; the surface lies 0.999 cells up,
    // rounds to 1 and comes out at 0.0002.
    rcCalcBounds(vertices_.data(), vertexCount, bmin, bmax);
    // Voxel tops are rounded up to the cell height; starting the grid just under one cell below the
    // lowest ground puts that ground's surface at its true height instead of up to a cell above.
    bmin[1] -= s.cellHeight * 0.999f;
    bmax[1] += s.agentHeight;
    int width = 0, height = 0;
    rcCalcGridSize(bmin, bmax, s.cellSize, &width, &height);
    // Recast rounds to the nearest whole cell, so a vertical wall, or ground narrower than half a
    // cell, ends up with a size of 0.
    if (width <= 0 || height <= 0) return fail("the ground has no area seen from above");
    if (width > s.maxGridCells || height > s.maxGridCells)
        return fail("the ground is " + std::to_string(width) + " x " + std::to_string(height) +
                    " cells, more than " + std::to_string(s.maxGridCells) +
                    " a side; use a larger cell size");

    // Height and radius round up and climb rounds down, so the voxel limits are no looser than the
    // settings. A 0.5 m radius on 0.3 m cells is 1.67 cells and becomes 2; a 0.5 m climb on 0.2 m
    // cell heights is 2.5 and becomes 2.
    const int walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    const int walkableClimb = static_cast<int>(std::floor(s.maxClimb / s.cellHeight));
    const int walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));

    // Slope test on the normal's vertical part, either side up.
    std::vector<unsigned char> areas(static_cast<size_t>(triangleCount), RC_NULL_AREA);
    // A limit of 45 degrees gives about 0.707: a triangle tilted by 30 degrees (0.866) passes and
    // one tilted by 60 (0.5) does not.
    const float minUp = std::cos(s.maxSlopeDegrees * kDeg2Rad);
    for (int t = 0; t < triangleCount; ++t) {
        auto vertex = [&](int corner) {
            const float* p =
                &vertices_[static_cast<size_t>(triangles_[static_cast<size_t>(t * 3 + corner)]) * 3];
            return Vec3{p[0], p[1], p[2]};
        };
        Vec3 n = cross(vertex(1) - vertex(0), vertex(2) - vertex(0));
        float len = n.length();
        // The length test avoids dividing by zero for a triangle without area. Triangles that fail
        // keep RC_NULL_AREA but are still voxelised, so steep faces remain solid without being
        // walkable.
        if (len > 1e-12f && std::fabs(n.y) / len > minUp) areas[static_cast<size_t>(t)] = RC_WALKABLE_AREA;
    }

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, width, height, bmin, bmax, s.cellSize, s.cellHeight))
        return stepFailed("could not allocate the voxel field");
    if (!rcRasterizeTriangles(&ctx, vertices_.data(), vertexCount, triangles_.data(), areas.data(),
                              triangleCount, *solid, walkableClimb))
        return stepFailed("could not voxelise the ground");
    // The order matters: this filter can make low steps walkable again and would undo the ledge
    // filter if it ran after it. The last one drops surfaces without the agent's height free above
    // them.
    rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf))
        return stepFailed("could not build the compact voxel field");
    // Nothing below reads the full voxel field, so it is freed now to lower the peak memory use.
    solid.reset();

    // Obstacles are cut out before the erosion so that the agent radius keeps walkers off them too.
    // Anything lower than a head above the surface blocks it.
    for (const NavBox& box : obstacles_) {
        std::array<Vec3, 8> corners = boxCorners(box);
        // The height range comes from the turned corners, so a tilted box blocks its whole
        // footprint over its full range from lowest to highest corner.
        float lo = corners[0].y, hi = corners[0].y;
        for (const Vec3& c : corners) {
            lo = std::min(lo, c.y);
            hi = std::max(hi, c.y);
        }
        std::vector<float> poly = footprint(corners);
        if (poly.size() < 9) continue;  // a box without area seen from above blocks nothing
        // With 2 m agents, a box whose underside is at 1.5 m blocks ground at y 0, as the range
        // starts at -0.5; with its underside at 2.5 m the range starts at 0.5 and the ground stays
        // open. Surfaces above `hi` are untouched.
        rcMarkConvexPolyArea(&ctx, poly.data(), static_cast<int>(poly.size() / 3), lo - s.agentHeight, hi,
                             RC_NULL_AREA, *chf);
    }
    if (!rcErodeWalkableArea(&ctx, walkableRadius, *chf))
        return stepFailed("could not keep the agent radius");
    // rcBuildRegions grows its regions from this distance field, so it must be built first, and
    // only after the erosion has settled which cells are walkable.
    if (!rcBuildDistanceField(&ctx, *chf)) return stepFailed("could not build the distance field");
    // Turns areas into the cell counts Recast expects: cells of 0.3 m cover 0.09 square metres, so
    // an area of 2 becomes 22 cells.
    const float cellArea = s.cellSize * s.cellSize;
    if (!rcBuildRegions(&ctx, *chf, 0, static_cast<int>(s.minIslandArea / cellArea),
                        static_cast<int>(s.mergeRegionArea / cellArea)))
        return stepFailed("could not split the surface into regions");

    std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, s.maxEdgeError,
                                      static_cast<int>(s.maxEdgeLength / s.cellSize), *contours))
        return stepFailed("could not trace the region borders");
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, kMaxVertsPerPolygon, *polys))
        return stepFailed("could not build the polygons");
    // Tested before the detail and packing steps so that an empty surface gets a message naming
    // likely causes.
    if (polys->npolys == 0)
        return fail(
            "no walkable surface is left: the ground is too steep, too small for the agent radius, or "
            "covered by obstacles");
    // Detour indexes vertices with 16 bits and refuses this many, but its packing call returns
    // only false; testing here lets the message give the reason.
    if (polys->nverts >= 0xffff)
        return fail("the surface has " + std::to_string(polys->nverts) +
                    " vertices, more than one mesh can hold; use a larger cell size");
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *polys, *chf, s.detailSampleDistance * s.cellSize,
                                          s.detailMaxError * s.cellHeight, *detail))
        return stepFailed("could not build the height detail");
    // The detail step samples its heights from the compact field, so the field can go only now.
    chf.reset();

    // Recast leaves the flags to the caller. Without this loop the default filter in
    // NavMesh::nearestPoint would pass over the whole mesh.
    for (int i = 0; i < polys->npolys; ++i)
        polys->flags[i] = polys->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

    // Zeroed so that the fields not set below, such as the off-mesh connections and the tile
    // position, mean none or 0.
    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Detour takes these three in world units, so the settings go in directly and not the voxel
    // counts computed above.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.maxClimb;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = s.cellSize;
    params.ch = s.cellHeight;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("could not pack the mesh data");

    // The constructor is private to NavMesh and its friend, which rules out std::make_shared. From
    // here on an early return leaves the cleanup to ~NavMesh, whose Detour free calls accept null
    // pointers.
    std::shared_ptr<NavMesh> mesh(new NavMesh());
    mesh->mesh_ = dtAllocNavMesh();
    if (!mesh->mesh_) {
        dtFree(data);
        return fail("could not allocate the mesh");
    }
    // DT_TILE_FREE_DATA makes the mesh own the buffer once init succeeds; until then it has to be
    // freed here.
    if (dtStatusFailed(mesh->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("could not load the mesh data");
    }
    mesh->query_ = dtAllocNavMeshQuery();
    if (!mesh->query_ || dtStatusFailed(mesh->query_->init(mesh->mesh_, kQueryNodes)))
        return fail("could not set up the mesh queries");
    mesh->settings_ = s;
    mesh->polygonCount_ = polys->npolys;
    // These are the voxel grid's bounds, so they include the shift below the lowest ground and the
    // headroom added above the highest.
    mesh->boundsMin_ = {polys->bmin[0], polys->bmin[1], polys->bmin[2]};
    mesh->boundsMax_ = {polys->bmax[0], polys->bmax[1], polys->bmax[2]};
    mesh->buildSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return {std::move(mesh), {}};
}

}  // namespace hv
