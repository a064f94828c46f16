// Tests of camera construction and copy: copies are bit-identical to their source but for the
// operations table, overwrite every member, and carry the rebuild flags; embedded cameras are
// loaded from a record and rebuilt at their next update.

#include "engine/scene/camera/quon_camera.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>

namespace quon_camera_test {

using quon::impl_jxgl::CQUONCamera;

// Zero-filled storage for a camera, as owners provide it.
struct alignas(CQUONCamera) Storage {
    Storage() { std::memset(bytes, 0, sizeof(bytes)); }
    unsigned char bytes[sizeof(CQUONCamera)];
};

void Fill(CQUONCamera& camera, float base) {
    camera.Setup({base, 2.0f, 3.0f, 1.0f}, {0.0f, 0.0f, -base, 1.0f}, *jxgl::CCamera::GetWorldUp(), 0.25f, 1.1f,
                 0.5f, 900.0f + base, 1.5f, 0.0f);
    camera.SetOrthographic(true);  // projection marked for rebuilding
    for (int i = 0; i < 15; ++i) camera.m_parameters.control[i] = static_cast<uint32_t>(i * 7 + 1) + uint32_t(base);
    camera.m_parameters.lens[0] = base * 3.0f;
    camera.m_parameters.motionBlur[3] = -base;
    camera.m_eyeDepth = base;
}

// Bytes after the operations-table pointer.
bool SameBeyondTable(const void* a, const void* b) {
    const std::size_t skip = sizeof(void*);
    return std::memcmp(static_cast<const unsigned char*>(a) + skip, static_cast<const unsigned char*>(b) + skip,
                       sizeof(CQUONCamera) - skip) == 0;
}

TEST(QuonCameraTest, CopyIsBitIdenticalButForTheTableAndKeepsRebuildFlags) {
    Storage sourceStorage, copyStorage;
    auto* source = new (sourceStorage.bytes) CQUONCamera();
    Fill(*source, 4.0f);
    ASSERT_TRUE(source->m_projectionDirty);
    auto* copy = new (copyStorage.bytes) CQUONCamera(*source);
    EXPECT_TRUE(SameBeyondTable(source, copy));
    EXPECT_TRUE(copy->m_projectionDirty) << "the copy is rebuilt at its next update";
    EXPECT_FALSE(copy->m_viewDirty);
    EXPECT_EQ(std::memcmp(&source->m_viewProjection, &copy->m_viewProjection, sizeof(copy->m_viewProjection)), 0)
        << "matrices are copied, not rebuilt";
    // Nothing is shared: changing the copy leaves the source alone.
    copy->m_parameters.control[3] = 999;
    EXPECT_NE(source->m_parameters.control[3], 999u);
    copy->~CQUONCamera();
    source->~CQUONCamera();
}

TEST(QuonCameraTest, CopyIntoStorageOfAnotherCameraOverwritesEveryMember) {
    Storage sourceStorage, targetStorage;
    auto* source = new (sourceStorage.bytes) CQUONCamera();
    auto* target = new (targetStorage.bytes) CQUONCamera();
    Fill(*source, 4.0f);
    Fill(*target, 9.0f);
    target->Update(true, true);
    *target = *source;
    EXPECT_TRUE(SameBeyondTable(source, target));
    target->~CQUONCamera();
    source->~CQUONCamera();
}

TEST(QuonCameraTest, DefaultConstructionClearsTheControlWordsAndMode) {
    Storage storage;
    std::memset(storage.bytes, 0xAB, sizeof(storage.bytes));  // no owner zero fill
    auto* camera = new (storage.bytes) CQUONCamera();
    EXPECT_EQ(camera->m_modeFlags, 0u);
    for (uint32_t word : camera->m_parameters.control) EXPECT_EQ(word, 0u);
    camera->~CQUONCamera();
}

TEST(QuonCameraTest, EmbeddedCameraIsRebuiltFromTheRecord) {
    jxgl::CCamera source;
    source.Setup({0.0f, 5.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, *jxgl::CCamera::GetWorldUp(), 0.0f, 1.0f, 1.0f,
                 500.0f, 2.0f, 0.0f);
    jxgl::S_CAMERA record = source;
    record.m_view = jxgl::IdentityMatrix44();  // stale matrices in the record
    jxgl::CCamera owner;
    owner.m_eyeDepth = 42.0f;
    jxgl::LoadEmbeddedCamera(owner, record);
    EXPECT_TRUE(owner.m_viewDirty);
    EXPECT_TRUE(owner.m_projectionDirty);
    EXPECT_EQ(owner.m_far, 500.0f);
    EXPECT_EQ(owner.m_eyeDepth, 42.0f) << "only the camera record and its flags are loaded";
    owner.Update(false, false);
    EXPECT_EQ(std::memcmp(&owner.m_view, &source.m_view, sizeof(owner.m_view)), 0);
    EXPECT_FALSE(owner.m_viewDirty);
}

} // namespace quon_camera_test
