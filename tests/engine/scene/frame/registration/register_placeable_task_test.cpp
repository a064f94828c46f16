// Registering placeables one record at a time: the profiling label of a registration (type
// name, linked name hash, cut to 127 characters), the registration scope while task
// profiling is on, and a model's parts registered in parallel by CRegisterPlaceableTask on
// 1 and 4 workers (every part once per frame, the view's layer masks ORed in, every task
// back in the arena).

#include "engine/scene/frame/registration/register_placeable_task.h"

#include "tests/engine/scene/frame/frame_graph_runner.h"
#include "tests/engine/scene/frame/frame_objects.h"

#include <gtest/gtest.h>

#include <string>

namespace register_placeable_task_test {

class RegisterPlaceable : public ::testing::Test {
protected:
    void SetUp() override { objects.Register({&longNamed}); }

    test::TestType longNamed{std::string(200, 'L'), quon::TypePathHash("TypeInfo::Object::Long"), {quon::kObjectTypeHash}};
    frame_objects::FrameObjects objects;  // after the type: the system detaches it at shutdown
    frame_objects::TestView view;
};

TEST_F(RegisterPlaceable, LabelsNameTheTypeAndTheLinkedObject) {
    frame_objects::TestPlaceable plain, linked, longOne;
    quon::CObjectRecord* linkTarget = objects.Named(0, nullptr);
    quon::CObjectRecord* linkedRecord =
        objects.DataObject(0, {{quon::CObjectRecord::kLinkPropertyHash, {0xABCD1234u}}}, &linked, linked.fields);
    linkedRecord->linked = linkTarget;
    struct Case {
        const char* name;
        quon::CObjectRecord* record;
        std::string label;
    };
    const Case cases[] = {
        {"no linked record", objects.Named(0, &plain), "Reg(Thing)"},
        {"a linked record by its name hash", linkedRecord, "Reg(Thing,abcd1234)"},
        {"a long type name is cut", objects.Named(0, &longOne, &longNamed), "Reg(" + std::string(123, 'L')},
        {"no record", nullptr, "Reg(?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char label[quon::kRegistrationLabelSize];
        std::memset(label, 0x7F, sizeof(label));
        quon::FormatRegistrationLabel(c.record, label, sizeof(label));
        EXPECT_EQ(std::string(label), c.label);
    }
    linkedRecord->linked = nullptr;  // the test owns both records
}

TEST_F(RegisterPlaceable, ARegistrationIsAProfilingScopeWhileProfilingIsOn) {
    frame_objects::TestPlaceable placeable;
    quon::CObjectRecord* record = objects.Named(0, &placeable);
    view.placeableContext.layerMasks[1] = 0x20;
    frame_objects::ProfileRecorder::Install(objects.System());
    quon::RegisterPlaceableForView(objects.System(), &view, record, 1, 2, 4);
    EXPECT_TRUE(frame_objects::ProfileRecorder::Labels().empty());
    objects.System()->SetConfigFlags(quon::kConfigTaskProfiling);
    quon::RegisterPlaceableForView(objects.System(), &view, record, 1, 2, 4);
    quon::RegisterPlaceableForView(objects.System(), &view, nullptr, 1, 2, 4);  // nothing to register
    EXPECT_EQ(frame_objects::ProfileRecorder::Labels(), (std::vector<std::string>{"Reg(Thing)"}));
    EXPECT_TRUE(frame_objects::ProfileRecorder::Open().empty());
    EXPECT_EQ(placeable.draws.load(), 2);
    EXPECT_EQ(placeable.masks[1], 0x22u);
    objects.System()->SetProfilingHooks(nullptr);
}

// A model as a task-graph node: registers its parts in parallel every frame.
class PartsNode final : public quon::ITaskNode {
public:
    void Run(quon::CTaskGraphTask* task) override {
        quon::RegisterPlaceablesInParallel(task, system, view, parts.data(), static_cast<std::uint32_t>(parts.size()), 1,
                                           2, 4);
    }
    quon::CQuonSystem* system = nullptr;
    quon::CFrameView* view = nullptr;
    std::vector<quon::CObjectRecord*> parts;
};

TEST_F(RegisterPlaceable, AModelRegistersItsPartsInParallel) {
    std::deque<frame_objects::TestPlaceable> placeables(6);
    PartsNode node;
    node.system = objects.System();
    node.view = &view;
    for (auto& p : placeables) node.parts.push_back(objects.Named(0, &p));
    node.parts.push_back(objects.Named(0, nullptr));
    node.parts.back()->instance = nullptr;  // a part without an instance is skipped
    view.placeableContext.layerMasks[0] = 0x100;
    for (std::uint32_t workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        for (auto& p : placeables) p.draws = 0;
        test::TaskArena arena;
        const int frames = frame_graph_runner::RunChain(objects.System(), arena, {&node}, 3, workers);
        ASSERT_GE(frames, 3);
        for (const auto& p : placeables) {
            EXPECT_EQ(p.draws.load(), frames);
            EXPECT_EQ(p.masks[0], 0x101u);
            EXPECT_EQ(p.masks[2], 4u);
        }
        EXPECT_EQ(arena.Used(), 0u) << "every task went back";
    }
    // Outside the scheduler the parts are registered in place.
    for (auto& p : placeables) p.draws = 0;
    node.Run(nullptr);
    for (const auto& p : placeables) EXPECT_EQ(p.draws.load(), 1);
}

} // namespace register_placeable_task_test
