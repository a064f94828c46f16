#pragma once
// Test support for the frame jobs: a system whose named objects carry test-owned instances
// (a view, a frame parameter block, lists, data objects with fields), a renderer with a task
// callback handler that records its calls, a sound scene that counts, and a clock that moves
// on by a fixed step at every read. Every record goes back at the end with its own instance.

#include "engine/core/database/object_handle.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/profiling_scope.h"
#include "engine/core/task/list_container.h"
#include "engine/core/task/render_job.h"
#include "engine/core/task/task_callback_handler.h"
#include "engine/render/frame_view.h"
#include "engine/scene/camera/camera_object.h"
#include "engine/scene/frame/jobs/frame_steps.h"
#include "engine/scene/frame/node/task_node_type_info.h"
#include "engine/scene/placeable/empty_object.h"
#include "engine/scl/render/screen_layout_job_context.h"
#include "engine/script/code/script_parameter.h"
#include "platform/base/clock.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace frame_objects {

/// A clock that moves on by `step` nanoseconds at every read (the first read answers start).
class SteppingClock final : public platform::Clock {
public:
    SteppingClock(std::uint64_t start, std::uint64_t step) : m_now(start), m_step(step) {}
    std::uint64_t NowNanoseconds() const override { return m_now.fetch_add(m_step); }

private:
    mutable std::atomic<std::uint64_t> m_now;
    std::uint64_t m_step;
};

/// A task callback handler that records its calls.
class RecordingHandler final : public quon::ITaskCallbackHandler {
public:
    void ExecuteOnPreBeginRegisterLight(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord** view) override {
        std::lock_guard<std::mutex> hold(lock);
        views.push_back(view != nullptr ? *view : nullptr);
    }
    void ExecuteTimed(quon::CTaskContext*, quon::CQuonSystem*, std::uint32_t timing) override {
        std::lock_guard<std::mutex> hold(lock);
        timings.push_back(timing);
    }
    void AdjustParallelParam(quon::CQuonSystem*, quon::SParallelAdjust* parameters, std::int32_t) override {
        if (workers != 0) parameters->workers = workers;
    }
    std::mutex lock;
    std::vector<quon::CObjectRecord*> views;
    std::vector<std::uint32_t> timings;
    std::uint32_t workers = 0;  ///< 0: leave the scheduler's count
};

/// A frame renderer that does nothing but hold the handler and, when asked, a wind member
/// and a screen-layout system's job context.
class TestRenderer final : public quon::CFrameRendererBase, public jxgl::scl::IScreenLayoutJobContextSource {
public:
    void Flush(bool) override {}
    bool TryLockRender() override { return true; }
    void UnlockRender() override {}
    void OnTypesRegistered(quon::CQuonSystem*) override {}
    bool KickRenderJob(quon::CQuonSystem*, quon::IRenderJobSource*, std::uint8_t, quon::IRenderJob*, bool) override {
        return true;
    }
    void* GetWindMember() override { return windMember ? this : nullptr; }
    jxgl::scl::ScreenLayoutJobContext* GetScreenLayoutJobContext() override {
        return hasScreenLayout ? &layoutContext : nullptr;
    }
    bool windMember = false;
    bool hasScreenLayout = false;
    jxgl::scl::ScreenLayoutJobContext layoutContext;
};

/// Profiling hooks that record every scope: its label at begin, and whether every end came
/// with the token of the innermost open scope.
class ProfileRecorder {
public:
    static std::uint64_t Begin(quon::CQuonSystem*, std::uint32_t, const char* label) {
        std::lock_guard<std::mutex> hold(Lock());
        Labels().push_back(label);
        Open().push_back(++Next());
        return Open().back();
    }
    static void End(quon::CQuonSystem*, std::uint64_t token) {
        std::lock_guard<std::mutex> hold(Lock());
        if (Open().empty() || Open().back() != token) Mismatched() = true;
        if (!Open().empty()) Open().pop_back();
    }
    /// Installs the hooks on `system` and starts a new record.
    static void Install(quon::CQuonSystem* system) {
        static const quon::SProfilingHooks hooks{&Begin, &End};
        Labels().clear();
        Open().clear();
        Mismatched() = false;
        system->SetProfilingHooks(&hooks);
    }
    static std::vector<std::string>& Labels() {
        static std::vector<std::string> labels;
        return labels;
    }
    /// True when an end did not close the innermost open scope.
    static bool& Mismatched() {
        static bool mismatched = false;
        return mismatched;
    }
    /// Scopes still open.
    static std::vector<std::uint64_t>& Open() {
        static std::vector<std::uint64_t> open;
        return open;
    }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::uint64_t& Next() {
        static std::uint64_t next = 0;
        return next;
    }
};

/// A sound scene that counts its updates and sums their steps.
class CountingSound final : public quon::CSoundSceneManagerBase, public quon::IEventSoundListener {
public:
    void OnMainLoopEnded(quon::CQuonSystem*) override {}
    void Update(quon::CTaskContext*, quon::CQuonSystem*, float step) override {
        ++updates;
        total += step;
    }
    bool IsReady() override { return true; }
    bool StartEventListener(void*, const std::int32_t*, bool follow) override {
        (follow ? follows : starts)++;
        return true;
    }
    void RestoreDefaultListener() override { ++restores; }
    int updates = 0, starts = 0, follows = 0, restores = 0;
    float total = 0.0f;
};

/// A view that records registrations and answers what the test sets.
class TestView final : public quon::CFrameView {
public:
    bool GetRenderContextStep(float* step) override {
        if (!hasRenderContext) return false;
        *step = renderContextStep;
        return true;
    }
    quon::CViewCamera* GetCamera() override { return hasCamera ? &camera : nullptr; }
    quon::CObjectRecord* GetFirstCameraRecord() override { return firstCamera; }
    bool GetMainCameraCorners(jxgl::S_FLOAT_VECTOR4 out[8]) override {
        if (!hasMainCamera) return false;
        for (int i = 0; i < 8; ++i) {
            out[i] = {(i & 1) ? boxMax.x : boxMin.x, (i & 2) ? boxMax.y : boxMin.y, (i & 4) ? boxMax.z : boxMin.z, 1.0f};
        }
        return true;
    }
    bool GetCameraRecordFlags(std::uint32_t* flags) override {
        *flags = cameraFlags;
        return hasMainCamera;
    }
    void BeginLightRegistration(quon::CTaskContext*, quon::CQuonSystem*, std::uint32_t mask,
                                quon::CObjectRecord* const* lists, std::uint32_t count) override {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back("begin-light");
        lightMask = mask;
        lightLists.assign(lists, lists + count);
    }
    void EndLightRegistration(quon::CTaskContext*, quon::CQuonSystem*) override {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back("end-light");
    }
    void EndPrimitiveRegistration(quon::CTaskContext*, quon::CQuonSystem*) override {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back("end-primitive");
    }

    bool hasRenderContext = false;
    float renderContextStep = 0.0f;
    bool hasCamera = false;
    quon::CViewCamera camera;
    quon::CObjectRecord* firstCamera = nullptr;
    bool hasMainCamera = false;
    jxgl::S_FLOAT_VECTOR4 boxMin{0, 0, 0, 0}, boxMax{80, 80, 80, 0};
    std::uint32_t cameraFlags = 0;
    std::mutex lock;
    std::vector<std::string> events;
    std::uint32_t lightMask = 0;
    std::vector<quon::CObjectRecord*> lightLists;
};

/// A placeable that counts its registrations and behaviour updates and answers a draw time
/// (its sort key) and world bounds the test sets.
class TestPlaceable final : public quon::CEmptyObject {
public:
    TestPlaceable() : CEmptyObject(kZero, kIdentity, kOne) {}
    void Draw(quon::IRenderJob*, quon::CQuonSystem*, quon::RenderContext*, quon::CObjectRecord*, std::uint32_t a,
              std::uint32_t b, std::uint32_t c) override {
        ++draws;
        masks[0] = a, masks[1] = b, masks[2] = c;
        drawThread = std::this_thread::get_id();
    }
    void UpdateBehavior(quon::CQuonSystem*, quon::CObjectRecord*, float elapsed) override {
        ++behaviours;
        lastElapsed = elapsed;
    }
    void SetDrawTime(std::int64_t) override {}
    std::int64_t GetDrawTime() override { return sortKey; }
    bool GetWorldBounds(quon::CQuonSystem*, quon::Vector4* min, quon::Vector4* max, std::int32_t) override {
        *min = boundsMin;
        *max = boundsMax;
        return true;
    }

    std::atomic<int> draws{0};
    int behaviours = 0;
    float lastElapsed = 0.0f;
    std::uint32_t masks[3] = {};
    std::thread::id drawThread;
    std::int64_t sortKey = 0;
    std::uint32_t fields[32] = {};  ///< room for data fields that live in the instance
    quon::Vector4 boundsMin{0, 0, 0, 0}, boundsMax{1, 1, 1, 0};

private:
    static constexpr float kZero[3] = {0, 0, 0};
    static constexpr float kIdentity[4] = {0, 0, 0, 1};
    static constexpr float kOne[3] = {1, 1, 1};
};

/// A camera object that counts its rotation changes and commits, keeps its last move and
/// records the camera data it takes and its active flag; as a Reference it answers
/// `referenced`.
class TestCamera final : public quon::CEmptyObject, public quon::ICameraObject {
public:
    explicit TestCamera(const float position[3] = kOrigin) : CEmptyObject(position, kIdentity, kOne) {}
    void SetWorldRotation(const quon::Quaternion& rotation) override {
        CEmptyObject::SetWorldRotation(rotation);
        ++sets;
    }
    void AddWorldPosition(const quon::Vector4& delta) override {
        CEmptyObject::AddWorldPosition(delta);
        moved = delta;
    }
    void CommitChanges(quon::CQuonSystem*) override { ++commits; }
    void ApplyCameraData(quon::CQuonSystem*, quon::impl_jxgl::CG1ACameraAnimationDataObject* data) override {
        applied.push_back(data);
    }
    void SetActiveFlag(bool on) override { active = on; }
    quon::CObjectRecord* GetReferencedCamera() override { return referenced; }

    int sets = 0, commits = 0;
    quon::Vector4 moved{0, 0, 0, 0};
    std::vector<quon::impl_jxgl::CG1ACameraAnimationDataObject*> applied;
    bool active = false;
    quon::CObjectRecord* referenced = nullptr;

private:
    static constexpr float kOrigin[3] = {0, 0, 0};
    static constexpr float kIdentity[4] = {0, 0, 0, 1};
    static constexpr float kOne[3] = {1, 1, 1};
};

/// One field of a data object: name hash, u32 words.
struct Field {
    std::uint32_t nameHash;
    std::vector<std::uint32_t> words;
};

/// The system, its types and the named objects of a test.
class FrameObjects {
public:
    explicit FrameObjects(std::uint32_t configFlags = 0) : fixture(configFlags, &renderer, &sound) {}
    ~FrameObjects() { ReleaseAll(); }

    /// Registers the standard tree plus `types`.
    void Register(std::initializer_list<quon::ITypeInfo*> types) {
        std::vector<quon::ITypeInfo*> all{&fixture.root, &fixture.object, &fixture.thing};
        all.insert(all.end(), types.begin(), types.end());
        ASSERT_TRUE(fixture.system->BeginTypeRegistration(128));
        for (quon::ITypeInfo* type : all) ASSERT_TRUE(quon::RegisterTypeInfo(fixture.system.get(), type->GetHash(), type));
        ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    }

    /// A record of `type` named `hash` whose instance is `instance` (none: the type's own).
    quon::CObjectRecord* Named(std::uint32_t hash, void* instance, test::TestType* type = nullptr) {
        quon::CObjectRecord* record =
            fixture.system->CreateObject(nullptr, type != nullptr ? type : &fixture.thing, nullptr, 0);
        EXPECT_NE(record, nullptr);
        m_owned.push_back({record, record->instance, record->propertyIndex});
        if (instance != nullptr) record->instance = instance;
        if (hash != 0) {
            m_handles.emplace_back();
            m_handles.back().target = record;
            EXPECT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, hash, &m_handles.back()));
            m_names.push_back({hash, &m_handles.back()});
        }
        return record;
    }
    /// A named data object whose fields are `fields` (u32 arrays in a test-owned block).
    /// With `instance`, the fields live in `storage` (inside the instance object, room for
    /// every word) and the record's instance is `instance`.
    quon::CObjectRecord* DataObject(std::uint32_t hash, std::vector<Field> fields, void* instance = nullptr,
                                    std::uint32_t* storage = nullptr) {
        auto data = std::make_unique<SData>();
        std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.nameHash < b.nameHash; });
        std::uint32_t offset = 0;
        for (const Field& field : fields) {
            const auto count = static_cast<std::uint32_t>(field.words.size());
            data->descriptors.push_back({quon::MakeTypeCode(quon::E_PropertyUInt32, count), field.nameHash, "field",
                                         offset * 4u});
            data->words.insert(data->words.end(), field.words.begin(), field.words.end());
            data->keys.push_back(field.nameHash);
            offset += count;
        }
        data->words.push_back(0);
        if (instance != nullptr) {
            const auto base = static_cast<std::uintptr_t>(reinterpret_cast<std::uint8_t*>(storage) -
                                                          static_cast<std::uint8_t*>(instance));
            for (quon::PropertyDescriptor& d : data->descriptors) d.annotation += base;
            std::copy(data->words.begin(), data->words.end() - 1, storage);
        }
        for (const quon::PropertyDescriptor& d : data->descriptors) data->pointers.push_back(&d);
        data->index.descriptors = data->pointers.data();
        data->index.keys = data->keys.data();
        data->index.count = static_cast<std::uint32_t>(data->keys.size());
        quon::CObjectRecord* record = Named(hash, instance != nullptr ? instance : data->words.data());
        record->propertyIndex = &data->index;
        data->record = record;
        m_data.push_back(std::move(data));
        return record;
    }
    /// The words of a data object's field (by name hash).
    std::uint32_t* Words(quon::CObjectRecord* record, std::uint32_t nameHash) {
        const quon::PropertyDescriptor* d = record->FindPropertyByHash(nameHash);
        return d != nullptr ? static_cast<std::uint32_t*>(record->GetPropertyAddress(*d)) : nullptr;
    }
    /// A named list container over `entries` (each holds one reference while listed).
    quon::CArrayListContainerObject* List(std::uint32_t hash, const std::vector<quon::CObjectRecord*>& entries,
                                          test::TestType* type = nullptr) {
        auto list = std::make_unique<quon::CArrayListContainerObject>(nullptr, 0, 0, 8, &fixture.services.Allocator());
        for (quon::CObjectRecord* entry : entries) EXPECT_TRUE(list->AddObject(entry));
        quon::CArrayListContainerObject* raw = list.get();
        m_lists.push_back({Named(hash, raw, type), std::move(list)});
        return raw;
    }
    quon::CQuonSystem* System() { return fixture.system.get(); }

    /// Gives every record back (lists cleared first) with its own instance.
    void ReleaseAll() {
        for (const auto& name : m_names) quon::UnregisterObjectName(System(), nullptr, name.first, name.second);
        m_names.clear();
        for (auto& list : m_lists) list.list->Clear(nullptr, System());
        for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it) {
            it->record->instance = it->instance;
            it->record->propertyIndex = it->index;
            it->record->Release(nullptr, System());
        }
        m_owned.clear();
        m_lists.clear();
        m_data.clear();
    }

    TestRenderer renderer;
    CountingSound sound;
    test::QuonSystemFixture fixture;

private:
    struct SOwned {
        quon::CObjectRecord* record;
        void* instance;
        quon::SRecordPropertyIndex* index;
    };
    struct SData {
        std::vector<quon::PropertyDescriptor> descriptors;
        std::vector<const quon::PropertyDescriptor*> pointers;
        std::vector<std::uint32_t> keys;
        std::vector<std::uint32_t> words;
        quon::SRecordPropertyIndex index;
        quon::CObjectRecord* record = nullptr;
    };
    struct SList {
        quon::CObjectRecord* record;
        std::unique_ptr<quon::CArrayListContainerObject> list;
    };
    std::vector<SOwned> m_owned;
    std::deque<quon::CObjectHandle> m_handles;
    std::vector<std::pair<std::uint32_t, quon::CObjectHandle*>> m_names;
    std::vector<std::unique_ptr<SData>> m_data;
    std::vector<SList> m_lists;
};

/// A u32 value (`count` words at `data`).
inline quon::PropertyValue U32(const char* name, const std::uint32_t* data, std::uint32_t count = 1) {
    return {quon::MakeTypeCode(quon::E_PropertyUInt32, count), quon::TypePathHash(name), name, 1, data};
}

/// Creates a node of `type` from `values` (none on failure).
inline quon::ITaskNode* Create(quon::CTaskNodeTypeInfo* type, FrameObjects& objects,
                               std::vector<quon::PropertyValue> values) {
    quon::PropertyValueList list;
    list.count = static_cast<std::uint32_t>(values.size());
    list.values = values.data();
    return type->CreateNode(nullptr, objects.System(), &list, 1);
}

/// Nodes a test made, destroyed through their types at the end.
class NodeKeeper {
public:
    explicit NodeKeeper(FrameObjects& objects) : m_objects(objects) {}
    ~NodeKeeper() {
        for (auto& [type, node] : m_nodes) type->DestroyNode(nullptr, m_objects.System(), node);
    }
    NodeKeeper(const NodeKeeper&) = delete;
    NodeKeeper& operator=(const NodeKeeper&) = delete;
    /// A node of `type` from `values` (none on failure), kept until the end.
    quon::ITaskNode* Make(quon::CTaskNodeTypeInfo* type, std::vector<quon::PropertyValue> values) {
        quon::ITaskNode* node = Create(type, m_objects, std::move(values));
        if (node != nullptr) m_nodes.push_back({type, node});
        return node;
    }

private:
    FrameObjects& m_objects;
    std::vector<std::pair<quon::CTaskNodeTypeInfo*, quon::ITaskNode*>> m_nodes;
};

} // namespace frame_objects
