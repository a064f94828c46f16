// Behaviour update over a list (every element's child once per frame, split or not, an
// element without child skipped, the argument list handed on), the audio update, the empty
// and test nodes, and the print line bounded by its 16 name bytes.

#include "engine/scene/frame/jobs/list_update_task_nodes.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/task/list_container.h"
#include "engine/script/code/script_parameter.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/scene/frame/frame_graph_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace list_update_task_nodes_test {

// A behaviour child: counts its calls and keeps what it was handed.
class CChild final : public quon::IBehaviorUpdateObject {
public:
    void UpdateBehavior(quon::CTaskContext*, quon::CQuonSystem* system, quon::CObjectRecord* element,
                        std::uint32_t frameRate, const quon::SBehaviorArguments* arguments) override {
        calls.fetch_add(1);
        lastElement = element;
        lastRate = frameRate;
        lastArguments = arguments->countAndFlags;
        lastSystem = system;
    }
    std::atomic<int> calls{0};
    quon::CObjectRecord* lastElement = nullptr;
    std::uint32_t lastRate = 0;
    std::uint32_t lastArguments = 0;
    quon::CQuonSystem* lastSystem = nullptr;
};

class CCountingSoundScene final : public quon::CSoundSceneManagerBase {
public:
    void OnMainLoopEnded(quon::CQuonSystem*) override {}
    void Update(quon::CTaskContext*, quon::CQuonSystem*, float step) override {
        updates.fetch_add(1);
        lastStep = step;
    }
    std::atomic<int> updates{0};
    float lastStep = 0;
};

quon::PropertyValue U32(const char* name, const std::uint32_t* data, std::uint32_t count = 1) {
    return {quon::MakeTypeCode(quon::E_PropertyUInt32, count), quon::TypePathHash(name), name, 1, data};
}

class ListUpdateNodes : public ::testing::Test {
protected:
    ~ListUpdateNodes() override {
        for (quon::CObjectRecord* record : records) {
            if (record->instance != nullptr && record->instance != original[record]) record->instance = original[record];
            record->Release(nullptr, fixture.system.get());
        }
    }
    void SetUp() override { fixture.Register({&fixture.root, &fixture.object, &fixture.thing}); }
    // A named object whose instance is `instance` (the record's own is put back at the end).
    quon::CObjectRecord* Named(std::uint32_t hash, void* instance) {
        quon::CObjectRecord* record = fixture.system->CreateObject(nullptr, &fixture.thing, nullptr, 0);
        original[record] = record->instance;
        if (instance != nullptr) record->instance = instance;
        record->state.fetch_or(quon::CObjectRecord::kStepMask);
        handles.emplace_back(new quon::CObjectHandle{record});
        if (hash != 0) {
            EXPECT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, hash, handles.back().get()));
        }
        records.push_back(record);
        return record;
    }

    CCountingSoundScene soundScene;
    test::QuonSystemFixture fixture{0, nullptr, &soundScene};
    std::vector<std::unique_ptr<quon::CObjectHandle>> handles;
    std::vector<quon::CObjectRecord*> records;
    std::map<quon::CObjectRecord*, void*> original;
};

TEST_F(ListUpdateNodes, BehaviourUpdateRunsEveryChildOncePerFrameSplitOrNot) {
    constexpr std::uint32_t kElements = 7;
    quon::FrameParam frame{};
    frame.DeltaTime[0] = 1.0f / 30;
    frame.FramePerSecond = 30;
    quon::ParallelParam parallel{0, 0};
    Named(0xF1, &frame);
    Named(0xF2, &parallel);
    Named(0xF4, nullptr);  // an argument object
    CChild children[kElements];
    std::vector<quon::CObjectRecord*> elements;
    for (std::uint32_t i = 0; i < kElements; ++i) {
        quon::CObjectRecord* element = Named(0, nullptr);
        if (i != 3) {  // element 3 has no child
            quon::CObjectRecord* child = Named(0, &children[i]);
            child->AddRef();
            element->linked = child;
        }
        elements.push_back(element);
    }
    test::TaskArena listArena;
    auto** storage = static_cast<quon::CObjectRecord**>(listArena.Get()->Allocate(sizeof(void*) * 8, {1, 0, nullptr}));
    for (std::uint32_t i = 0; i < kElements; ++i) {
        ASSERT_TRUE(quon::AddPackedObjectRef(elements[i]));  // the list's own reference, dropped by Clear
        storage[i] = elements[i];
    }
    quon::CArrayListContainerObject list(storage, 8, kElements, 8, listArena.Get());
    Named(0xF3, &list);

    const std::uint32_t p = 0xF2, f = 0xF1, l = 0xF3, arguments[] = {0xF4, 0x0BAD};
    const quon::PropertyValue values[] = {U32("ParallelParamObjectNameHash", &p), U32("FrameParamObjectNameHash", &f),
                                          U32("ListContainerObjectNameHash", &l),
                                          U32("ArgumentObjectNameHashArray", arguments, 2)};
    const quon::PropertyValueList valueList{4, values};
    quon::CTaskNodeTypeInfo* type = quon::GetBehaviorUpdateTypeInfo();
    quon::ITaskNode* node = type->CreateNode(nullptr, fixture.system.get(), &valueList, 1);
    ASSERT_NE(node, nullptr);
    std::uint8_t missing = 0;
    ASSERT_TRUE(node->SetupStep(nullptr, fixture.system.get(), &missing));
    EXPECT_EQ(missing, 0) << "the empty argument slot is skipped";

    for (std::uint32_t threshold : {0u, 2u}) {
        for (std::uint32_t workers : {1u, 4u}) {
            parallel.ParallelUnitNum = threshold;
            for (CChild& child : children) child.calls = 0;
            test::TaskArena arena;
            const int frames = frame_graph_runner::RunChain(fixture.system.get(), arena, {node}, 3, workers);
            ASSERT_GE(frames, 3);
            for (std::uint32_t i = 0; i < kElements; ++i) {
                EXPECT_EQ(children[i].calls.load(), i == 3 ? 0 : frames) << "element " << i << " T " << threshold;
            }
            EXPECT_EQ(arena.Used(), 0u);
        }
    }
    EXPECT_EQ(children[5].lastElement, elements[5]);
    EXPECT_EQ(children[5].lastRate, 30u);
    EXPECT_EQ(children[5].lastArguments, 2u | 0x01000000u);
    EXPECT_EQ(children[5].lastSystem, fixture.system.get());

    type->DestroyNode(nullptr, fixture.system.get(), node);
    list.Clear(nullptr, fixture.system.get());
    for (quon::CObjectRecord* element : elements) {
        if (element->linked != nullptr) {
            element->linked->Release(nullptr, fixture.system.get());
            element->linked = nullptr;
        }
    }
}

TEST_F(ListUpdateNodes, AudioUpdateAdvancesTheSoundSceneByTheStep) {
    quon::FrameParam frame{};
    frame.DeltaTime[0] = 0.25f;
    Named(0xF1, &frame);
    const std::uint32_t f = 0xF1;
    const quon::PropertyValue values[] = {U32("FrameParamObjectNameHash", &f)};
    const quon::PropertyValueList list{1, values};
    quon::ITaskNode* node = quon::GetAudioUpdateTypeInfo()->CreateNode(nullptr, fixture.system.get(), &list, 1);
    ASSERT_NE(node, nullptr);
    test::TaskArena arena;
    const int frames = frame_graph_runner::RunChain(fixture.system.get(), arena, {node}, 2, 1);
    EXPECT_EQ(soundScene.updates.load(), frames);
    EXPECT_FLOAT_EQ(soundScene.lastStep, 0.25f);
    quon::GetAudioUpdateTypeInfo()->DestroyNode(nullptr, fixture.system.get(), node);
    EXPECT_EQ(quon::GetAudioUpdateTypeInfo()->CreateNode(nullptr, fixture.system.get(), nullptr, 1), nullptr)
        << "the frame parameters are required";
}

TEST_F(ListUpdateNodes, EmptyAndTestNodesHoldWhatTheyNameAndAreReadyAtOnce) {
    quon::CObjectRecord* bank = Named(0xB1, nullptr);
    const std::uint32_t bankHash = 0xB1, unknown = 0x0BAD;
    const quon::PropertyValue values[] = {U32("SoundBankObjectNameHash", &bankHash),
                                          U32("FileStreamDataObjectNameHashA", &unknown)};
    const quon::PropertyValueList list{2, values};
    const std::uint32_t before = bank->GetUserCount();
    quon::ITaskNode* test = quon::GetAudioTestTypeInfo()->CreateNode(nullptr, fixture.system.get(), &list, 1);
    ASSERT_NE(test, nullptr) << "a stream object that does not exist leaves its slot empty";
    EXPECT_EQ(bank->GetUserCount(), before + 1);
    quon::GetAudioTestTypeInfo()->DestroyNode(nullptr, fixture.system.get(), test);
    EXPECT_EQ(bank->GetUserCount(), before);

    quon::ITaskNode* empty = quon::GetAnimationPlayerUpdateTypeInfo()->CreateNode(nullptr, fixture.system.get(), &list, 1);
    ASSERT_NE(empty, nullptr);
    std::uint8_t missing = 0;
    EXPECT_TRUE(empty->SetupStep(nullptr, fixture.system.get(), &missing));
    quon::GetAnimationPlayerUpdateTypeInfo()->DestroyNode(nullptr, fixture.system.get(), empty);
}

TEST_F(ListUpdateNodes, PrintWritesAtMostItsSixteenNameBytes) {
    char line[128];
    const std::uint8_t full[17] = "ABCDEFGHIJKLMNOP";  // all 16 bytes used, the 17th not part of the name
    std::uint8_t name[16];
    std::memcpy(name, full, 16);
    quon::FormatPrintLine(line, sizeof(line), name, 3, -1);
    EXPECT_STREQ(line, "CPrintTaskNode Execute [ABCDEFGHIJKLMNOP] Depth[3] Owner[-1]\n");

    const std::int8_t shortName[16] = {'f', 'r', 'a', 'm', 'e'};
    const quon::PropertyValue values[] = {{0x00000010u, quon::TypePathHash("Name"), "Name", 1, shortName}};
    const quon::PropertyValueList list{1, values};
    quon::ITaskNode* node = quon::GetPrintTypeInfo()->CreateNode(nullptr, fixture.system.get(), &list, 1);
    ASSERT_NE(node, nullptr);
    node->Run(nullptr);  // no task: depth 0, owner -1
    quon::GetPrintTypeInfo()->DestroyNode(nullptr, fixture.system.get(), node);
}

} // namespace list_update_task_nodes_test
