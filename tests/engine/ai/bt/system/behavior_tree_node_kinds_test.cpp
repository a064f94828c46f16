// The kind codes are the type path hashes of the class names, except the interval decorator's,
// which stored data keeps as the hash of the name with "Tree" in it.

#include "engine/ai/bt/system/behavior_tree_node_kinds.h"

#include "engine/core/object/type_path_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace behavior_tree_node_kinds_test {

TEST(BehaviorTreeNodeKinds, AreTheTypePathHashesOfTheClassNames) {
    for (const jxgl::bt_kind::SNodeKind& kind : jxgl::bt_kind::kAll) {
        const std::string name = kind.code == jxgl::bt_kind::kIntervalDecorator ? "CBehaviorTreeIntervalDecoratorNode"
                                                                                 : kind.typeName;
        EXPECT_EQ(quon::TypePathHash(name), kind.code) << kind.typeName;
    }
    EXPECT_NE(quon::TypePathHash("CBehaviorIntervalDecoratorNode"), jxgl::bt_kind::kIntervalDecorator);
}

} // namespace behavior_tree_node_kinds_test
