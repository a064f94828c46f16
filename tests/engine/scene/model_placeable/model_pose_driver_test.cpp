// The pose driver's inputs: the wind phase generator's sequence and its draws from several
// threads (every step drawn once), the wind table index clamped at 300 steps, and bone pair
// ratios by distance.

#include "engine/scene/model_placeable/model_pose_driver.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace model_pose_driver_test {

using namespace quon::impl_jxgl;

TEST(ModelPoseDriver, WindPhasesFollowTheGeneratorOncePerStepAcrossThreads) {
    ResetWindPhaseGenerator(1);
    EXPECT_FLOAT_EQ(DrawWindPhase(), static_cast<float>(69070u >> 16) / 65535.0f);
    const std::uint32_t second = 69070u * 69069u + 1u;
    EXPECT_FLOAT_EQ(DrawWindPhase(), static_cast<float>(second >> 16) / 65535.0f);
    // Four workers draw 5000 each: together they walk exactly the first 20000 steps.
    ResetWindPhaseGenerator(1);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < 5000; ++i) DrawWindPhase();
        });
    }
    for (std::thread& w : workers) w.join();
    std::uint32_t state = 1;
    for (int i = 0; i < 20001; ++i) state = state * 69069u + 1u;
    EXPECT_FLOAT_EQ(DrawWindPhase(), static_cast<float>(state >> 16) / 65535.0f) << "no step lost or repeated";
}

TEST(ModelPoseDriver, WindTableIndexClampsThePhase) {
    EXPECT_EQ(WindTableIndex(10.0f, 0), 0u) << "300 steps wrap to the start";
    EXPECT_EQ(WindTableIndex(10.0f, 1), 3u);
    EXPECT_EQ(WindTableIndex(0.5f, 2), 96u);
    EXPECT_EQ(WindTableIndex(-1.0f, 0), 0u);
}

TEST(ModelPoseDriver, BonePairRatiosFallWithDistance) {
    EXPECT_FLOAT_EQ(BonePairRatio(0.5f, 1.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(BonePairRatio(2.0f, 1.0f, 3.0f), 0.5f);
    EXPECT_FLOAT_EQ(BonePairRatio(4.0f, 1.0f, 3.0f), 0.0f);
    EXPECT_FLOAT_EQ(BonePairRatio(1.0f, 1.0f, 1.0f), 1.0f) << "an empty range does not divide by zero";
}

} // namespace model_pose_driver_test
