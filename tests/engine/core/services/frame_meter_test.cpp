// The frame meter: ring values, extremes, the every-tenth-sample average and the on-demand
// average, and counting meters.

#include "engine/core/services/frame_meter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace frame_meter_test {

namespace {

TEST(FrameMeter, StartsEmptyAndInitResetsExtremes) {
    quon::CFrameMeter meter;
    EXPECT_EQ(meter.GetUnit(), 0u);
    EXPECT_EQ(meter.GetMaximum(), 0u);
    EXPECT_EQ(meter.GetMinimum(), ~std::uint64_t{0});
    EXPECT_EQ(meter.GetAverage(), 0.0);
    EXPECT_EQ(meter.GetName(), nullptr);

    meter.AddSample(0, 7);
    meter.Init("Frame", 1000);
    EXPECT_EQ(meter.GetUnit(), 1000u);
    EXPECT_STREQ(meter.GetName(), "Frame");
    EXPECT_EQ(meter.GetCount(), 0u);
    EXPECT_EQ(meter.GetMaximum(), 0u);
    EXPECT_EQ(meter.GetMinimum(), ~std::uint64_t{0});
    EXPECT_EQ(meter.GetAverage(), 0.0) << "old ring values are not read after Init";
    EXPECT_EQ(meter.GetAverageAtRefresh(), 0.0);
}

TEST(FrameMeter, StoredAverageRefreshesOnlyWhenSlotZeroIsWritten) {
    quon::CFrameMeter meter;
    meter.Init("Frame", 1000);
    meter.AddSample(100, 110);  // 10
    EXPECT_EQ(meter.GetAverageAtRefresh(), 10.0) << "the first sample sets the average";
    for (std::uint64_t d = 20; d <= 100; d += 10) {  // samples 2..10: 20..100
        meter.AddSample(0, d);
        EXPECT_EQ(meter.GetAverageAtRefresh(), 10.0) << "sample " << d / 10;
    }
    EXPECT_EQ(meter.GetAverage(), 55.0) << "the on-demand average reads the whole ring";
    meter.AddSample(0, 1000);  // eleventh: slot 0 again
    EXPECT_EQ(meter.GetRingValue(0), 1000u);
    EXPECT_EQ(meter.GetAverageAtRefresh(), (1000.0 + 20 + 30 + 40 + 50 + 60 + 70 + 80 + 90 + 100) / 10);
    EXPECT_EQ(meter.GetMaximum(), 1000u);
    EXPECT_EQ(meter.GetMinimum(), 10u);
    EXPECT_EQ(meter.GetCount(), 11u);
    EXPECT_EQ(meter.GetRingValue(10), 0u) << "outside the ring";
}

TEST(FrameMeter, PartialRingAveragesOnlyTheSamplesTaken) {
    quon::CFrameMeter meter;
    meter.Init("RenderGraphGPUCommandNum", 1);  // a count, not ticks
    meter.AddSample(5, 9);
    meter.AddSample(9, 17);
    meter.AddSample(17, 17);
    EXPECT_EQ(meter.GetAverage(), 4.0);
    EXPECT_EQ(meter.GetMinimum(), 0u);
    EXPECT_EQ(meter.GetMaximum(), 8u);
    EXPECT_EQ(meter.GetUnit(), 1u);
}

TEST(FrameMeter, WrappedCounterStillMeasuresTheDifference) {
    quon::CFrameMeter meter;
    meter.Init("Wrap", 1);
    meter.AddSample(~std::uint64_t{0} - 1, 3);
    EXPECT_EQ(meter.GetRingValue(0), 5u);
}

TEST(FrameMeterConcurrency, SamplesFromSeveralThreadsAreAllCounted) {
    quon::CFrameMeter meter;
    meter.Init("Shared", 1);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            const double average = meter.GetAverage();
            EXPECT_TRUE(average == 0.0 || average == 3.0) << average;  // never half a sample
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) meter.AddSample(1, 4);
        });
    }
    for (auto& writer : writers) writer.join();
    stop.store(true);
    reader.join();
    EXPECT_EQ(meter.GetCount(), 8000u);
    EXPECT_EQ(meter.GetAverage(), 3.0);
}

} // namespace

}  // namespace frame_meter_test
