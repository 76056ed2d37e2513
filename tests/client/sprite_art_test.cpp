/*
 * Holds the sprite names used by the scenes under assets against the names spriteKind knows. One
 * test walks the names collected from the scene data, so a scene naming a sprite without a drawing
 * fails here; the other pins down how a name is matched.
 */
#include <gtest/gtest.h>

#include "SceneSprites.h"
#include "client/SpriteArt.h"

namespace hv::client {
namespace {

TEST(SpriteArt, EverySpriteTheScenesNameHasAPicture) {
    const auto sprites = test::sceneSprites(std::filesystem::path(HALVICOR_SOURCE_DIR) / "assets");
    // Without this an empty list would pass, since the loop below would check nothing.
    ASSERT_GT(sprites.size(), 1u) << "no sprite names found under assets/";
    for (const auto& [name, file] : sprites)
        EXPECT_NE(spriteKind(name), SpriteKind::Fallback)
            << "sprite \"" << name << "\" of " << file << " has no drawing in client/SpriteArt.cpp";
}

// An empty name is Plain, not Fallback: naming no sprite differs from naming an unknown one.
TEST(SpriteArt, NamesAreMatchedWholeOrByTheirFamily) {
    const struct {
        const char* name;
        SpriteKind kind;
    } cases[] = {
        {"", SpriteKind::Plain},
        {"button", SpriteKind::Drawn},
        {"flag_korean", SpriteKind::Drawn},
        {"portrait_SaMaYi", SpriteKind::Drawn},
        {"reward_hero_zhowoon", SpriteKind::Drawn},
        // A family's beginning alone, a name that only starts like a known one, and a case change
        // are not pictures.
        {"portrait_", SpriteKind::Fallback},
        {"buttons", SpriteKind::Fallback},
        {"Button", SpriteKind::Fallback},
        {"flag_klingon", SpriteKind::Fallback},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spriteKind(c.name), c.kind) << '"' << c.name << '"';
}

}  // namespace
}  // namespace hv::client
