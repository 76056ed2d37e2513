// Every remote-call name the game sends is one its receiver has registered as remote-callable, so a
// call cannot silently fall on the floor because of a spelling difference between the two ends.
#include <gtest/gtest.h>

#include <vector>

#include "game/GameTypes.h"
#include "platform/reflect/Registry.h"
#include "rules/GameNames.h"

namespace {

TEST(RemoteNames, EveryDeclaredNameIsRemoteCallableOnItsReceiver) {
    const hv::Registry& registry = game::gameRegistry();
    for (const auto& [method, receiver] : game::rpc::all) {
        SCOPED_TRACE(std::string(receiver) + "." + std::string(method));
        const hv::TypeInfo* type = registry.find(receiver);
        ASSERT_NE(type, nullptr);
        std::vector<const hv::MethodInfo*> found;
        type->findMethods(method, found);
        ASSERT_FALSE(found.empty());
        bool remote = false;
        for (const auto* m : found)
            remote = remote || m->remote;
        EXPECT_TRUE(remote) << "registered, but not as remote-callable";
    }
}

}  // namespace
