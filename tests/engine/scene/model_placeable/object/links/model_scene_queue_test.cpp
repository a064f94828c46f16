// The scene request queue's model side (objects queued with a reference, growth by 64, a
// model's requests taken out in order) and the model's registered effects reset and handed
// events through the effect placeable access.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/type_info.h"
#include "engine/effect/effect_placeable_events.h"
#include "engine/scene/model_placeable/object/links/model_scene_queue.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace model_scene_queue_test {

using quon::CObjectRecord;
using namespace quon::impl_jxgl;
using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;

struct QueueKinds {
    test::TestType effectKind{"WorldPQ", quon::kEffectWorldPQTypeHash, {quon::kPlaceableTypeHash}};
};

// The effects a test knows, by record.
class FakeEffect final : public quon::IEffectPlaceableEvents {
public:
    void SetFade(float value) override { fade = value; }
    void TakeEvent(const quon::SEffectEvent& event) override { codes.push_back(event.code); }
    float fade = 0.5f;
    std::vector<std::uint32_t> codes;
};
std::map<CObjectRecord*, FakeEffect*> g_effects;
quon::IEffectPlaceableEvents* Access(CObjectRecord* record) {
    auto it = g_effects.find(record);
    return it != g_effects.end() ? it->second : nullptr;
}

class ModelSceneQueue : public testing::Test, protected QueueKinds, public ModelFixture {};

TEST_F(ModelSceneQueue, ObjectsQueueWithAReferenceAndModelRequestsComeOutInOrder) {
    jxgl::IMemoryAllocator& heap = fixture.services.Allocator();
    SSceneRequestQueue queue;
    queue.allocator = &heap;
    CObjectRecord* thing = Named(fixture.thing, 0x31);
    const std::uint32_t users = thing->GetUserCount();
    for (int i = 0; i < 65; ++i) ASSERT_TRUE(QueueSceneObject(&queue, thing));
    EXPECT_EQ(queue.capacity, 128u) << "grown by 64 at a time";
    EXPECT_EQ(thing->GetUserCount(), users + 65);
    EXPECT_EQ(queue.entries[64].code, kSceneRequestRegisterObject);
    ReleaseSceneRequestQueue(&queue, nullptr, system);
    EXPECT_EQ(thing->GetUserCount(), users);

    int model = 0, other = 0;
    SSceneRequest requests[] = {{0x20, 0, &model}, {0x8, 0, &model}, {0x200, 0, &model}, {0x10, 0, &other},
                                {0x400, 0, &model}, {0x40, 0, &model}};
    queue.entries = requests;
    queue.count = 6;
    queue.capacity = 6;
    EXPECT_EQ(RemoveFromSceneQueue(&queue, &model), 3u);
    ASSERT_EQ(queue.count, 3u);
    EXPECT_EQ(queue.entries[0].code, 0x8u) << "codes outside the model's requests stay";
    EXPECT_EQ(queue.entries[1].object, &other);
    EXPECT_EQ(queue.entries[2].code, 0x400u);
    EXPECT_EQ(queue.lockWord.load(), 0u);
}

TEST_F(ModelSceneQueue, RegisteredEffectsAreResetAndHandedEventsOthersAreLeftAlone) {
    Named(displayset, 0x100);
    CModelPlaceable* m = Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100})));
    CObjectRecord* fx = Named(effectKind, 0x41);
    CObjectRecord* thing = Named(fixture.thing, 0x42);
    FakeEffect effect, notAnEffect;
    g_effects = {{fx, &effect}, {thing, &notAnEffect}};
    m->additionalRegisteredObjects =
        static_cast<CObjectRecord**>(m->allocator->AllocateZeroed(3 * sizeof(CObjectRecord*), jxgl::SAllocTag{}));
    m->additionalRegisteredOwned = static_cast<std::uint8_t*>(m->allocator->AllocateZeroed(3, jxgl::SAllocTag{}));
    m->additionalRegisteredObjects[0] = thing;
    m->additionalRegisteredObjects[2] = fx;
    m->additionalRegisteredCount = 3;

    ResetEffectFades(m);
    EXPECT_EQ(effect.fade, 0.5f) << "no access installed: no record answers";
    const quon::EffectPlaceableAccess previous = quon::SetEffectPlaceableAccess(&Access);
    ResetEffectFades(m);
    quon::SEffectEvent event;
    event.code = 7;
    ForwardEffectEvent(m, event);
    quon::SetEffectPlaceableAccess(previous);
    EXPECT_EQ(effect.fade, -1.0f);
    EXPECT_EQ(effect.codes, std::vector<std::uint32_t>{7});
    EXPECT_EQ(notAnEffect.fade, 0.5f) << "not an effect placeable by type";
    EXPECT_TRUE(notAnEffect.codes.empty());
    g_effects.clear();
}

} // namespace model_scene_queue_test
