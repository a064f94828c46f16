// Tests of engine/scene/placeable/model_placeable_links.cpp: the flag word reaching the whole
// attachment tree, shapes numbered over the model and its first-level children with their
// per-shape values (also through a forwarding resource), counts over every level, and walks
// that stop at an attachment cycle.

#include "engine/scene/placeable/model_placeable_links.h"

#include "engine/core/object/object_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace model_placeable_links_test {

/// A collision resource instance: a value table, or a forward to another record.
class ValueSource final : public quon::ICollisionValueSource {
public:
    bool Forwards() const override { return forward != nullptr; }
    quon::CObjectRecord* ForwardTarget() const override { return forward; }
    const uint32_t* Values(uint32_t* count) const override {
        *count = static_cast<uint32_t>(values.size());
        return values.empty() ? nullptr : values.data();
    }
    std::vector<uint32_t> values;
    quon::CObjectRecord* forward = nullptr;
};

/// A model with its record, shapes and children.
struct Model {
    explicit Model(uint32_t shapes) : shapeStore(shapes), tokens(shapes) {
        record.instance = &links;
        links.shapeCount = shapes;
        // Distinct addresses stand in for the shapes (never dereferenced).
        for (uint32_t i = 0; i < shapes; ++i) shapeStore[i] = reinterpret_cast<jxgl::CCollisionShape*>(&tokens[i]);
        links.shapes = shapes != 0 ? shapeStore.data() : nullptr;
    }
    void Attach(std::vector<quon::CObjectRecord*> records) {
        children = std::move(records);
        links.children = children.data();
        links.childCount = static_cast<uint32_t>(children.size());
    }
    quon::SModelPlaceableLinks links;
    quon::CObjectRecord record;
    std::vector<jxgl::CCollisionShape*> shapeStore;
    std::vector<int> tokens;
    std::vector<quon::CObjectRecord*> children;
};

TEST(ModelPlaceableLinks, FlagWordCountsAndShapeNumbering) {
    // root (2 shapes) -> a (3 shapes) -> grandchild (4 shapes); root -> null; root -> b (1 shape).
    Model root(2), a(3), grandchild(4), b(1);
    quon::CObjectRecord empty;  // no instance: skipped
    a.Attach({&grandchild.record});
    root.Attach({&a.record, nullptr, &empty, &b.record});
    ValueSource rootValues, aValues, forwarded;
    rootValues.values = {10, 11};
    forwarded.values = {20, 21, 22};
    quon::CObjectRecord rootResource, aResource, forwardedResource;
    rootResource.instance = &rootValues;
    forwardedResource.instance = &forwarded;
    aValues.forward = &forwardedResource;
    aResource.instance = &aValues;
    root.links.collisionResource = &rootResource;
    a.links.collisionResource = &aResource;

    quon::SetModelFlagWord(&root.links, 0x80000000u);
    for (const Model* m : {&root, &a, &grandchild, &b}) EXPECT_EQ(m->links.flagWord, 0x80000000u);
    EXPECT_EQ(quon::SumModelCountRecursive(&root.links), 2u + 3u + 4u + 1u) << "the grandchild counts";

    struct Case {
        uint32_t index;
        const Model* owner;
        uint32_t shape;
        uint32_t value;
    };
    const Case cases[] = {
        {0, &root, 0, 10}, {1, &root, 1, 11},
        {2, &a, 0, 20},  // the model's own count: the first child's shape 0, value through the forward
        {4, &a, 2, 22},
        {5, &b, 0, 0},  // b has no collision resource
    };
    for (const Case& c : cases) {
        uint32_t value = 0xDEAD;
        EXPECT_EQ(quon::GetModelCollisionShape(&root.links, c.index, &value), c.owner->shapeStore[c.shape]) << c.index;
        EXPECT_EQ(value, c.value) << c.index;
    }
    // Past the first level: null and the value untouched (the grandchild is not numbered).
    uint32_t value = 0xDEAD;
    EXPECT_EQ(quon::GetModelCollisionShape(&root.links, 6, &value), nullptr);
    EXPECT_EQ(value, 0xDEADu);
    EXPECT_EQ(quon::GetModelCollisionShape(&root.links, 1, nullptr), root.shapeStore[1]);
}

TEST(ModelPlaceableLinks, WalksStopAtACycleAndAtTheDepthLimit) {
    Model a(1), b(2);
    a.Attach({&b.record});
    b.Attach({&a.record, &b.record});  // back to the root, and to itself
    quon::SetModelFlagWord(&a.links, 7);
    EXPECT_EQ(a.links.flagWord, 7u);
    EXPECT_EQ(b.links.flagWord, 7u);
    EXPECT_EQ(quon::SumModelCountRecursive(&a.links), 3u) << "each model counted once";

    // A chain deeper than the limit: the models below it are not reached.
    std::vector<std::unique_ptr<Model>> chain;
    for (uint32_t i = 0; i < quon::kMaxModelAttachmentDepth + 5; ++i) chain.push_back(std::make_unique<Model>(1));
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->Attach({&chain[i + 1]->record});
    EXPECT_EQ(quon::SumModelCountRecursive(&chain[0]->links), quon::kMaxModelAttachmentDepth + 1);
}

} // namespace model_placeable_links_test
