#include <gtest/gtest.h>

#include "client/ModelParts.h"

namespace hv::client {
namespace {

void makeFigure(Model& m, const char* weapon = "spear") {
    m.shape = "figure";
    m.size = {1, 1.8f, 1};
    m.weapon = weapon;
}

size_t count(const InstanceBatches& b, Prim p) {
    return b.lists[static_cast<size_t>(p)].size();
}

TEST(ModelParts, FewerPartsWithDistance) {
    Model m;
    makeFigure(m);
    size_t last = SIZE_MAX;
    for (Detail d : {Detail::Full, Detail::Far, Detail::Distant}) {
        InstanceBatches b;
        emitModel(m, Mat4(), Side::Own, Pose(), d, b);
        EXPECT_LT(b.count(), last) << static_cast<int>(d);
        EXPECT_GT(b.count(), 0u);
        last = b.count();
    }
}

TEST(ModelParts, SidesDifferByShapeNotOnlyColour) {
    struct Case {
        Side side;
        Detail detail;
        Prim present;
        Prim absent;
    } cases[] = {
        // Near: the own side's badge and ring are round, the other side's pointed and square.
        {Side::Own, Detail::Full, Prim::CylinderLow, Prim::Pyramid},
        {Side::Enemy, Detail::Full, Prim::Pyramid, Prim::CylinderLow},
        // In the distance the whole figure is the cue: a box, or a pyramid.
        {Side::Own, Detail::Distant, Prim::Cube, Prim::Pyramid},
        {Side::Enemy, Detail::Distant, Prim::Pyramid, Prim::Cube},
    };
    Model m;
    makeFigure(m, "");  // a spear's head is a pyramid too
    for (const auto& c : cases) {
        InstanceBatches b;
        emitModel(m, Mat4(), c.side, Pose(), c.detail, b);
        EXPECT_GT(count(b, c.present), 0u) << static_cast<int>(c.side) << "/" << static_cast<int>(c.detail);
        EXPECT_EQ(count(b, c.absent), 0u) << static_cast<int>(c.side) << "/" << static_cast<int>(c.detail);
    }
    InstanceBatches neutral;
    emitModel(m, Mat4(), Side::Neutral, Pose(), Detail::Full, neutral);
    EXPECT_EQ(count(neutral, Prim::CylinderLow) + count(neutral, Prim::Pyramid), 0u);
}

// A soldier that wears its side's coat takes the coat of the side it is on now, and its own colour
// while neutral; a figure without that keeps its colour on every side.
TEST(ModelParts, ASideCoatFollowsTheSideTheFigureIsOn) {
    const Color own{0.2f, 0.36f, 0.78f, 1}, enemy{0.62f, 0.16f, 0.14f, 1}, plain{0.1f, 0.5f, 0.2f, 1};
    struct Case {
        bool sideCoat;
        Side side;
        Color coat;
    } cases[] = {
        {true, Side::Own, own},    {true, Side::Enemy, enemy},  {true, Side::Neutral, plain},
        {false, Side::Own, plain}, {false, Side::Enemy, plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sideCoat << "/" << static_cast<int>(c.side));
        Model m;
        makeFigure(m, "");
        m.color = plain;
        m.sideCoat = c.sideCoat;
        InstanceBatches b;
        emitModel(m, Mat4(), c.side, Pose(), Detail::Full, b);
        // The body is the figure's one full cylinder.
        const auto& bodies = b.lists[static_cast<size_t>(Prim::Cylinder)];
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_FLOAT_EQ(bodies[0].color[0], c.coat.r);
        EXPECT_FLOAT_EQ(bodies[0].color[1], c.coat.g);
        EXPECT_FLOAT_EQ(bodies[0].color[2], c.coat.b);
    }
}

TEST(ModelParts, AStrikeMovesTheArmAndAFallLaysTheFigureDown) {
    Model m;
    makeFigure(m, "");
    // The highest centre of the figure's parts, or of its limbs (boxes) only.
    auto highest = [&](const Pose& p, bool limbs) {
        InstanceBatches b;
        emitModel(m, Mat4(), Side::Neutral, p, Detail::Full, b);
        float y = -1e9f;
        for (size_t i = 0; i < kPrimCount; ++i)
            if (!limbs || static_cast<Prim>(i) == Prim::Cube)
                for (auto& inst : b.lists[i])
                    y = std::max(y, inst.transform[13]);  // translation y
        return y;
    };
    auto top = [&](const Pose& p) { return highest(p, false); };
    Pose standing, striking, fallen;
    striking.swing = 0;
    fallen.fall = 1;
    EXPECT_GT(highest(striking, true), highest(standing, true) + 0.3f);  // the arm raised
    EXPECT_LT(top(fallen), 0.6f);                                        // lying on the ground
}

TEST(ModelParts, UnknownShapesDrawAsBoxes) {
    Model m;
    m.shape = "teapot";
    InstanceBatches b;
    emitModel(m, Mat4(), Side::Neutral, Pose(), Detail::Full, b);
    EXPECT_EQ(b.count(), 1u);
    EXPECT_EQ(count(b, Prim::Cube), 1u);
}

}  // namespace
}  // namespace hv::client
