// CFrameMeter: ring, extremes and averages, each change and read under the spin lock.

#include "engine/core/services/frame_meter.h"

#include "engine/core/services/engine_primitives.h"
#include "engine/core/services/spin_lock_scope.h"

namespace quon {

namespace {

double RingAverage(const std::uint64_t* ring, std::uint64_t count) {
    const std::uint64_t n = count < CFrameMeter::kRingSize ? count : CFrameMeter::kRingSize;
    if (n == 0) return 0.0;
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < n; ++i) sum += ring[i];
    return static_cast<double>(sum) / static_cast<double>(n);
}

} // namespace

void CFrameMeter::Init(const char* name, std::uint64_t unit) {
    jxgl::CSpinLockScope lock(m_lock);
    m_unit = unit;
    m_maximum = 0;
    m_minimum = ~std::uint64_t{0};
    m_count = 0;
    m_average = 0.0;
    m_name = name;
}

void CFrameMeter::AddSample(std::uint64_t start, std::uint64_t end) {
    jxgl::CSpinLockScope lock(m_lock);
    const std::uint64_t slot = m_count % kRingSize;
    const std::uint64_t sample = end - start;
    m_ring[slot] = sample;
    if (sample > m_maximum) m_maximum = sample;
    if (sample < m_minimum) m_minimum = sample;
    ++m_count;
    if (slot == 0) m_average = RingAverage(m_ring, m_count);
}

double CFrameMeter::GetAverage() const {
    jxgl::CSpinLockScope lock(m_lock);
    return RingAverage(m_ring, m_count);
}

double CFrameMeter::GetAverageAtRefresh() const {
    jxgl::CSpinLockScope lock(m_lock);
    return m_average;
}

std::uint64_t CFrameMeter::GetMaximum() const {
    jxgl::CSpinLockScope lock(m_lock);
    return m_maximum;
}

std::uint64_t CFrameMeter::GetMinimum() const {
    jxgl::CSpinLockScope lock(m_lock);
    return m_minimum;
}

std::uint64_t CFrameMeter::GetCount() const {
    jxgl::CSpinLockScope lock(m_lock);
    return m_count;
}

std::uint64_t CFrameMeter::GetRingValue(std::uint32_t index) const {
    if (index >= kRingSize) return 0;
    jxgl::CSpinLockScope lock(m_lock);
    return m_ring[index];
}

std::uint64_t CFrameMeter::GetUnit() const {
    jxgl::CSpinLockScope lock(m_lock);
    return m_unit;
}

const char* CFrameMeter::GetName() const {
    jxgl::CSpinLockScope lock(m_lock);
    return m_name;
}

} // namespace quon
