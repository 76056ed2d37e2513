/*
 * Builds navigation meshes from small sets of ground boxes, ground triangles and obstacles, then
 * checks either the reported error or the points the finished mesh returns. Each scene goes into a
 * builder, build() yields a result holding a mesh or an error text, and nearestPoint probes show
 * where the surface lies. Errors are matched by a fragment of their text, so the rest of the
 * wording may change. Table-driven tests make a fresh builder or field for each case, so no
 * geometry carries over between cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav_test_field.h"

namespace hv {
namespace {

using test::addFlatGround;
using test::flatField;

// Only the horizontal offset is compared, so a surface at a slightly different height still
// counts. The vertical reach of 1 m keeps the top of a 2 m box from answering for a probe at
// height 0.
bool walkableAt(const NavMesh& mesh, Vec3 p) {
    // A probe barely larger than a cell: only a surface right under the point counts.
    auto hit = mesh.nearestPoint(p, {0.05f, 1.0f, 0.05f});
    return hit && std::hypot(hit->x - p.x, hit->z - p.z) < 0.05f;
}

TEST(NavMeshBuild, FlatGroundGivesASurfaceAtGroundHeight) {
    NavMeshBuilder builder;
    addFlatGround(builder, 20.0f, 1.5f);
    NavMeshBuildResult r = builder.build();
    // ASSERT leaves the test at once, which matters because the lines below dereference r.mesh.
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(r.error.empty());
    EXPECT_GT(r.mesh->polygonCount(), 0);
    EXPECT_GE(r.mesh->buildSeconds(), 0.0);

    // The probe starts 1 m above the ground. On a flat surface the nearest point is straight
    // below, so x and z must match closely, while the height gets 0.2 m of slack for voxel
    // rounding.
    auto p = r.mesh->nearestPoint({3.0f, 2.5f, -4.0f}, {1, 2, 1});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 3.0f, 1e-3f);
    EXPECT_NEAR(p->y, 1.5f, 0.2f);
    EXPECT_NEAR(p->z, -4.0f, 1e-3f);

    // The agent radius is kept clear of the field's edge, give or take the voxels: the edge cell
    // itself is a drop, not walkable.
    const NavMeshSettings& s = builder.settings();
    // The extents are half sizes: this box spans x from 15 to 35, so it reaches back over the edge
    // at 20 and the nearest point is the surface's border.
    auto edge = r.mesh->nearestPoint({25.0f, 1.5f, 0.0f}, {10, 2, 10});
    ASSERT_TRUE(edge);
    EXPECT_LE(edge->x, 20.0f - s.agentRadius + 0.01f);
    EXPECT_GE(edge->x, 20.0f - s.agentRadius - 2 * s.cellSize - 0.01f);

    EXPECT_FALSE(r.mesh->nearestPoint({40.0f, 1.5f, 0.0f}, {5, 2, 5})) << "nothing walkable inside the box";
}

TEST(NavMeshBuild, WithoutGroundFailsWithAReason) {
    NavMeshBuilder builder;
    // An obstacle alone must not count as ground, even though its top is flat.
    builder.addObstacle({{0, 1, 0}, {}, {2, 2, 2}});
    NavMeshBuildResult r = builder.build();
    EXPECT_FALSE(r);
    EXPECT_EQ(r.mesh, nullptr);
    EXPECT_NE(r.error.find("no ground"), std::string::npos) << r.error;

    // The same builder is used again after a failed build, this time with no input at all.
    builder.clear();
    NavMeshBuildResult empty = builder.build();
    EXPECT_FALSE(empty);
    EXPECT_NE(empty.error.find("no ground"), std::string::npos) << empty.error;
}

TEST(NavMeshBuild, BadInputIsReportedNotBuilt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Vec3> vertices;
        std::vector<int> indices;
        NavMeshSettings settings;
        const char* expected;
    };
    const std::vector<Vec3> quad = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    NavMeshSettings zeroCell;
    zeroCell.cellSize = 0;
    NavMeshSettings tinyGrid;
    tinyGrid.maxGridCells = 16;
    // The quad is 10 m wide, so its centre is only 5 m from the edges; keeping 6 m clear leaves
    // nothing.
    NavMeshSettings hugeRadius;
    hugeRadius.agentRadius = 6.0f;
    // Index 4 is one past the last valid index, 3, and four indices leave one over after the first
    // triangle. Empty braces for the settings mean the defaults.
    const std::vector<Case> cases = {
        {"index past the end", quad, {0, 1, 4}, {}, "outside the 4 vertices"},
        {"partial triangle", quad, {0, 1, 2, 3}, {}, "whole number of triangles"},
        {"not a number", {{nan, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}, {}, "not a finite number"},
        {"zero cell size", quad, {0, 2, 1, 0, 3, 2}, zeroCell, "cell size"},
        {"grid too large", quad, {0, 2, 1, 0, 3, 2}, tinyGrid, "larger cell size"},
        {"radius wider than the ground", quad, {0, 2, 1, 0, 3, 2}, hugeRadius, "no walkable surface"},
        {"beyond the world", {{1e7f, 0, 0}, {1e7f + 5, 0, 0}, {1e7f, 0, 5}}, {0, 1, 2}, {}, "world's extent"},
    };
    for (const Case& c : cases) {
        NavMeshBuilder builder(c.settings);
        // The add call takes the bad data as it is; the error is expected from build().
        builder.addGroundTriangles(c.vertices, c.indices);
        NavMeshBuildResult r = builder.build();
        EXPECT_FALSE(r) << c.name;
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.name << ": " << r.error;
    }
}

// Far from the origin the coordinates are too coarse for the voxel grid; a ground 10 km out once
// overran the mesh build's buffers. Boxes must lie within the world's extent, corners included.
TEST(NavMeshBuild, BoxesBeyondTheWorldAreReportedNotBuilt) {
    struct Case {
        const char* name;
        NavBox ground;
        NavBox obstacle;
        const char* expected;  // null: the mesh builds
    };
    // The top of this ground lies at y = 0, and the post, 2 m tall and centred at y = 1, stands on
    // it.
    const NavBox flat{{0, -0.5f, 0}, {}, {40, 1, 40}};
    const NavBox post{{5, 1, 5}, {}, {1, 2, 1}};
    const Quat turned = Quat::euler({0, 45, 0});
    // Unturned, the 20 m box centred at x = 99,990 would reach 100,000; turned by 45 degrees its
    // corner reaches about 100,004, so testing the centre or the unturned size is not enough. The
    // last case reaches 99,020 and must still build.
    const std::vector<Case> cases = {
        {"ground moved far out", {{1e7f, -0.5f, 0}, {}, {80, 1, 50}}, post, "ground box at"},
        {"ground a little farther than 3,000 km", {{3e6f, -0.5f, 0}, {}, {80, 1, 50}}, post, "ground box at"},
        {"ground wider than the world", {{0, -0.5f, 0}, {}, {3e5f, 1, 40}}, post, "ground box at"},
        {"ground whose turned corner leaves the world",
         {{99990, -0.5f, 0}, turned, {20, 1, 20}},
         post,
         "ground box at"},
        {"obstacle far out", flat, {{0, 1, 2e5f}, {}, {1, 2, 1}}, "obstacle at"},
        {"obstacle taller than the world", flat, {{5, 1, 5}, {}, {1, 3e5f, 1}}, "obstacle at"},
        {"ground near the edge of the world",
         {{99000, -0.5f, -99000}, {}, {40, 1, 40}},
         {{99005, 1, -99005}, {}, {1, 2, 1}},
         nullptr},
    };
    for (const Case& c : cases) {
        NavMeshBuilder builder;
        builder.addGroundBox(c.ground);
        builder.addObstacle(c.obstacle);
        NavMeshBuildResult r = builder.build();
        if (!c.expected) {
            EXPECT_TRUE(r) << c.name << ": " << r.error;
            continue;
        }
        EXPECT_FALSE(r) << c.name;
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.name << ": " << r.error;
        // The message has to name both the offending kind of box and the reason.
        EXPECT_NE(r.error.find("world's extent"), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(NavMeshBuild, SlopesAndWindings) {
    struct Case {
        const char* name;
        float rise;  // height gained over the 10 m ramp
        bool flipWinding;
        bool walkable;
    };
    // By the right-hand rule the unflipped triangles face up and the flipped ones down, yet both
    // flat cases must be walkable. The ramps rise about 5.8 m and 17.3 m.
    const std::vector<Case> cases = {
        {"flat, one winding", 0.0f, false, true},
        {"flat, other winding", 0.0f, true, true},
        {"30 degrees", 10.0f * std::tan(30.0f * kDeg2Rad), false, true},
        {"60 degrees", 10.0f * std::tan(60.0f * kDeg2Rad), true, false},
    };
    for (const Case& c : cases) {
        NavMeshBuilder builder;
        std::vector<Vec3> v = {{-5, 0, -5}, {5, c.rise, -5}, {5, c.rise, 5}, {-5, 0, 5}};
        std::vector<int> i =
            c.flipWinding ? std::vector<int>{0, 1, 2, 0, 2, 3} : std::vector<int>{0, 2, 1, 0, 3, 2};
        builder.addGroundTriangles(v, i);
        NavMeshBuildResult r = builder.build();
        EXPECT_EQ(static_cast<bool>(r), c.walkable) << c.name << ": " << r.error;
        if (r) {
            // Halfway along the ramp, at x = 0, the height is half the rise, about 2.9 m for 30
            // degrees.
            auto mid = r.mesh->nearestPoint({0, c.rise * 0.5f, 0}, {1, 2, 1});
            ASSERT_TRUE(mid) << c.name;
            EXPECT_NEAR(mid->y, c.rise * 0.5f, 0.3f) << c.name;
        }
    }
}

TEST(NavMeshBuild, GroundBoxTopIsWalked) {
    NavMeshBuilder builder;
    // Centred at y = 0.5 with height 1, the box has its top at 1 and its underside at 0. The probe
    // below reaches both heights, so a surface on the underside would fail the check.
    builder.addGroundBox({{0, 0.5f, 0}, Quat::euler(0, 30, 0), {20, 1, 20}});
    NavMeshBuildResult r = builder.build();
    ASSERT_TRUE(r) << r.error;
    auto p = r.mesh->nearestPoint({1, 3, 1}, {1, 4, 1});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->y, 1.0f, 0.2f);
}

TEST(NavMeshBuild, ObstaclesCutTheSurfaceByTheirRotatedFootprintAndHeight) {
    // A 4 x 4 box on the ground at the origin. Turned 45 degrees its footprint is a diamond reaching
    // 2.83 m along the axes; upright it is a square with corners at (2, 2).
    struct Case {
        const char* name;
        NavBox box;
        Vec3 probe;
        bool walkable;
    };
    const Quat turned = Quat::euler(0, 45, 0);
    // The probe at 2.3 is 0.3 m from the upright side, inside the agent radius, while 3.0 is 1 m
    // away. The point (2.2, 2.2) is 0.28 m from the upright corner but about 1.1 m from the turned
    // box's side. The beam spans heights 1 to 2 m and leaves too little headroom; the roof starts
    // at 3 m.
    const std::vector<Case> cases = {
        {"inside upright box", {{0, 1, 0}, {}, {4, 2, 4}}, {1.5f, 0, 1.5f}, false},
        {"within the radius of the side", {{0, 1, 0}, {}, {4, 2, 4}}, {2.3f, 0, 0}, false},
        {"clear of the side", {{0, 1, 0}, {}, {4, 2, 4}}, {3.0f, 0, 0}, true},
        {"upright corner region", {{0, 1, 0}, {}, {4, 2, 4}}, {2.2f, 0, 2.2f}, false},
        {"turned box leaves that region free", {{0, 1, 0}, turned, {4, 2, 4}}, {2.2f, 0, 2.2f}, true},
        {"turned box covers its axis tip", {{0, 1, 0}, turned, {4, 2, 4}}, {2.6f, 0, 0}, false},
        {"low beam blocks", {{0, 1.5f, 0}, {}, {4, 1, 4}}, {0, 0, 0}, false},
        {"high roof leaves room", {{0, 3.5f, 0}, {}, {4, 1, 4}}, {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        auto mesh = flatField(15.0f, {c.box});
        ASSERT_TRUE(mesh) << c.name;
        EXPECT_EQ(walkableAt(*mesh, c.probe), c.walkable) << c.name;
    }
}

}  // namespace
}  // namespace hv
