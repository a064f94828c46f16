#pragma once
// CFrameMeter: an interval meter over a ring of the last ten samples, keeping the largest
// and smallest sample seen and an average of the ring. The application keeps a few for its
// frame timing; the engine keeps a table of them as per-node timing slots of the frame task
// graph. Samples are differences of two readings of a counter (time-counter ticks, or a
// plain count when the unit is 1).
//
//   quon::CFrameMeter meter;
//   meter.Init("UpdatePlaceable", jxgl::EngineServices()->GetCounterFrequency());
//   int64_t start = jxgl::GetTimeCounter();
//   ...;
//   meter.AddSample(start, jxgl::GetTimeCounter());
//   double ticks = meter.GetAverage();   // over the samples in the ring
//
// `GetAverageAtRefresh` is refreshed only when ring slot 0 is written (every tenth sample,
// starting with the first); `GetAverage` always averages the ring as it is. Every change and
// every read runs under the meter's spin lock, because samples arrive from any thread.

#include <atomic>
#include <cstdint>

namespace quon {

/// An interval meter with a ten-sample ring (see the file comment).
class CFrameMeter {
public:
    /// Samples kept in the ring.
    static constexpr std::uint32_t kRingSize = 10;

    /// Unit 0, maximum 0, minimum all ones, no samples, no name.
    CFrameMeter() = default;

    /// Starts the meter over: sets the unit (ticks per second, or 1 for a count) and the
    /// name, clears the extremes, the count and the average. The ring keeps its old values
    /// but is not read until samples overwrite them.
    void Init(const char* name, std::uint64_t unit);
    /// Adds the sample end - start (unsigned, so a counter that wrapped still measures).
    void AddSample(std::uint64_t start, std::uint64_t end);
    /// The average of the first min(count, 10) ring entries; 0 without samples.
    double GetAverage() const;

    /// The average stored at the last write of ring slot 0.
    double GetAverageAtRefresh() const;
    /// The largest sample since Init (0 without samples).
    std::uint64_t GetMaximum() const;
    /// The smallest sample since Init (all ones without samples).
    std::uint64_t GetMinimum() const;
    /// Samples added since Init.
    std::uint64_t GetCount() const;
    /// Ring entry `index` (0..9); 0 outside the ring.
    std::uint64_t GetRingValue(std::uint32_t index) const;
    /// Ticks per second of the samples, or 1 for a count.
    std::uint64_t GetUnit() const;
    /// The name given to Init (null before).
    const char* GetName() const;

private:
    // Mutable: readers take the lock too, so a read never sees half a sample.
    mutable std::atomic<std::uint32_t> m_lock{0};
    std::uint64_t m_unit = 0;
    std::uint64_t m_maximum = 0;
    std::uint64_t m_minimum = ~std::uint64_t{0};
    std::uint64_t m_count = 0;
    double m_average = 0.0;
    std::uint64_t m_ring[kRingSize] = {};
    const char* m_name = nullptr;
};

} // namespace quon

using quon::CFrameMeter;
