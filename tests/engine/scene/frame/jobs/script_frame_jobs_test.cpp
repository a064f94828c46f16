// The script frame jobs on the scheduler: EvaluateScript runs the entry of every script in the
// folders of a list (a non-folder entry and a non-script child are skipped, each script gets
// itself as the first argument), UpdateObjectWithScript runs once per list entry with an
// instance, UpdateWithScript once per frame with the argument objects; split or not.

#include "engine/scene/frame/jobs/script_frame_jobs.h"

#include "engine/core/database/object_handle.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/task/list_container.h"
#include "engine/script/code/script_parameter.h"
#include "tests/engine/scene/frame/frame_graph_runner.h"
#include "tests/engine/script/script_code_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace script_frame_jobs_test {

// A script whose entry `entry` (letters `letters`) hands its first object array to the
// recording host function.
std::string Listing(const char* entry, bool twoArrays) {
    std::string text = std::string(".global ") + entry + " func:u\n.export " + entry + "\n" +
                       ".global quon::test::Record native:0\n.export quon::test::Record 2\n"
                       ".global a int:0\n.global b int:0\nJump end\nu:\n";
    text += twoArrays ? "PushVarRef a\nPushVarRef b\nAssignMany 2\n" : "PushVarRef a\nAssignMany 1\n";
    text += "Mark\nPushVar a\nCall quon::test::Record\nReturn\nend:\n";
    return text;
}

quon::PropertyValue U32(const char* name, const std::uint32_t* data, std::uint32_t count = 1) {
    return test::MakeValue(quon::E_PropertyUInt32, count, name, data);
}

class ScriptFrameJobs : public ::testing::Test {
protected:
    quon::CObjectRecord* Code(std::uint32_t name, const char* entry, bool twoArrays) {
        test::CodeSpec spec;
        spec.hostFunctions = {test::kRecordHash};
        spec.listing = Listing(entry, twoArrays);
        return fx.CreateCode(name, spec);
    }
    // The parallel parameter object named `name`, whose instance is the test's `parallel`.
    void Parallel(std::uint32_t name) {
        parallelRecord = fx.Create(&fx.fx.thing, {}, name);
        parallelOriginal = parallelRecord->instance;
        parallelRecord->instance = &parallel;
    }
    // A list container over `entries`, named `name` (the instance is the test's object).
    void List(std::uint32_t name, const std::vector<quon::CObjectRecord*>& entries) {
        storage.assign(8, nullptr);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] != nullptr) {
                EXPECT_TRUE(quon::AddPackedObjectRef(entries[i]));
            }
            storage[i] = entries[i];
        }
        list = std::make_unique<quon::CArrayListContainerObject>(storage.data(), 8, std::uint32_t(entries.size()), 8,
                                                                 nullptr);
        quon::CObjectRecord* holder = fx.Create(&fx.fx.thing, {}, name);
        original = holder->instance;
        holder->instance = list.get();
        listRecord = holder;
    }
    void TearDown() override {
        if (parallelRecord != nullptr) parallelRecord->instance = parallelOriginal;
        if (listRecord != nullptr) listRecord->instance = original;
        if (list != nullptr) list->Clear(nullptr, fx.System());
        list.reset();
    }
    // Runs `node` for a few frames with each split and worker count that keeps the recording
    // host function on one thread at a time.
    void RunFrames(quon::ITaskNode* node, int callsPerFrame) {
        struct Run {
            std::uint32_t threshold, workers;
        };
        for (const Run run : {Run{0, 1}, Run{1, 1}, Run{0, 4}}) {
            parallel.ParallelUnitNum = run.threshold;
            test::g_recorded.calls = 0;
            test::TaskArena arena;
            const int frames = frame_graph_runner::RunChain(fx.System(), arena, {node}, 3, run.workers);
            ASSERT_GE(frames, 3);
            EXPECT_EQ(test::g_recorded.calls, callsPerFrame * frames) << run.threshold << "/" << run.workers;
        }
    }

    test::TestType folderType{"Folder", quon::kFolderTypeHash, {quon::kObjectTypeHash}};
    test::CodeFixture fx{{&folderType}};
    quon::ParallelParam parallel{0, 0};
    std::vector<quon::CObjectRecord*> storage;
    std::unique_ptr<quon::CArrayListContainerObject> list;
    quon::CObjectRecord* listRecord = nullptr;
    void* original = nullptr;
    quon::CObjectRecord* parallelRecord = nullptr;
    void* parallelOriginal = nullptr;
};

TEST_F(ScriptFrameJobs, EvaluateScriptRunsEveryScriptOfTheListedFolders) {
    quon::CObjectRecord* first = Code(0xC1, "zor::from_quonhost::EvaluateScript", true);
    quon::CObjectRecord* second = Code(0xC2, "zor::from_quonhost::EvaluateScript", true);
    quon::CObjectRecord* plain = fx.Create(&fx.fx.thing, {}, 0xC3);
    // A folder holding two scripts and an object that is none.
    quon::CObjectRecord* folder = fx.Create(&folderType, {}, 0xF0);
    ASSERT_NE(folder, nullptr);
    quon::CObjectRecord* children[] = {first, plain, second};
    quon::SFolderInstance contents{3, children};
    void* own = folder->instance;
    folder->instance = &contents;
    Parallel(0xA0);
    List(0xB0, {plain, folder, nullptr});

    const std::uint32_t p = 0xA0, l = 0xB0, arguments[] = {0xC3};
    const quon::PropertyValue values[] = {U32("ParallelParamObjectNameHash", &p), U32("ListContainerObjectNameHash", &l),
                                          U32("ArgumentObjectNameHashArray", arguments, 1)};
    const quon::PropertyValueList valueList{3, values};
    quon::CTaskNodeTypeInfo* type = quon::GetEvaluateScriptTypeInfo();
    quon::ITaskNode* node = type->CreateNode(nullptr, fx.System(), &valueList, 1);
    ASSERT_NE(node, nullptr);
    std::uint8_t missing = 0;
    ASSERT_TRUE(node->SetupStep(nullptr, fx.System(), &missing));
    RunFrames(node, 2);
    EXPECT_EQ(test::g_recorded.firstObject, second) << "the last script ran with itself first";
    EXPECT_EQ(test::g_recorded.handleCount, 1u);
    type->DestroyNode(nullptr, fx.System(), node);
    folder->instance = own;
}

TEST_F(ScriptFrameJobs, UpdateObjectWithScriptRunsOncePerEntryWithAnInstance) {
    Code(0xD1, "zor::from_quonhost::UpdateObjectWithScript", true);
    quon::CObjectRecord* a = fx.Create(&fx.fx.thing, {}, 0);
    quon::CObjectRecord* b = fx.Create(&fx.fx.thing, {}, 0);
    Parallel(0xA1);
    List(0xB1, {a, nullptr, b});
    const std::uint32_t p = 0xA1, l = 0xB1, s = 0xD1;
    const quon::PropertyValue values[] = {U32("ParallelParamObjectNameHash", &p), U32("ListContainerObjectNameHash", &l),
                                          U32("ScriptCodeObjectNameHash", &s)};
    const quon::PropertyValueList valueList{3, values};
    quon::CTaskNodeTypeInfo* type = quon::GetUpdateObjectWithScriptTypeInfo();
    quon::ITaskNode* node = type->CreateNode(nullptr, fx.System(), &valueList, 1);
    ASSERT_NE(node, nullptr);
    std::uint8_t missing = 0;
    ASSERT_TRUE(node->SetupStep(nullptr, fx.System(), &missing));
    RunFrames(node, 2);
    EXPECT_EQ(test::g_recorded.handleCount, 1u);
    type->DestroyNode(nullptr, fx.System(), node);
}

TEST_F(ScriptFrameJobs, UpdateWithScriptRunsOncePerFrameWithTheArguments) {
    Code(0xE1, "zor::from_quonhost::UpdateWithScript", false);
    quon::CObjectRecord* argument = fx.Create(&fx.fx.thing, {}, 0xE2);
    const std::uint32_t s = 0xE1, arguments[] = {0xE2, 0xE2};
    const quon::PropertyValue values[] = {U32("ScriptCodeObjectNameHash", &s),
                                          U32("ArgumentObjectNameHashArray", arguments, 2)};
    const quon::PropertyValueList valueList{2, values};
    quon::CTaskNodeTypeInfo* type = quon::GetUpdateWithScriptTypeInfo();
    quon::ITaskNode* node = type->CreateNode(nullptr, fx.System(), &valueList, 1);
    ASSERT_NE(node, nullptr);
    std::uint8_t missing = 0;
    ASSERT_TRUE(node->SetupStep(nullptr, fx.System(), &missing));
    RunFrames(node, 1);
    EXPECT_EQ(test::g_recorded.firstObject, argument);
    EXPECT_EQ(test::g_recorded.handleCount, 2u);
    type->DestroyNode(nullptr, fx.System(), node);
}

} // namespace script_frame_jobs_test
