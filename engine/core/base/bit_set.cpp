// jxgl::CBitSet (see bit_set.h).

#include "engine/core/base/bit_set.h"

#include "platform/base/log.h"

#include <algorithm>
#include <string>

namespace jxgl {

bool CBitSet::Attach(std::uint32_t bitCount, std::uint32_t* words) {
    if (m_bitCount != 0 || bitCount == 0 || words == nullptr) {
        return false;
    }
    if (bitCount > kMaxBitCount) {
        // The 16-bit word count would wrap and the set would cover fewer words than its
        // bits, so a later SetBit could land outside the caller's words.
        platform::Log(platform::LogLevel::Warning,
                      "CBitSet: " + std::to_string(bitCount) + " bits refused (at most " +
                          std::to_string(kMaxBitCount) + ")");
        return false;
    }
    m_bits = words;
    m_bitCount = bitCount;
    m_wordCount = static_cast<std::uint16_t>((bitCount + 31u) / 32u);
    return true;
}

bool CBitSet::AttachFilled(std::uint32_t bitCount, std::uint32_t fill, std::uint32_t* words) {
    if (!Attach(bitCount, words)) {
        return false;
    }
    Fill(fill);
    return true;
}

void CBitSet::Detach() {
    if (m_bitCount != 0) {
        m_bits = nullptr;
        m_bitCount = 0;
        m_wordCount = 0;
    }
}

void CBitSet::And(const CBitSet& other) {
    const std::uint16_t count = std::min(m_wordCount, other.m_wordCount);
    for (std::uint16_t i = 0; i < count; ++i) {
        m_bits[i] &= other.m_bits[i];
    }
    // A word the other set lacks reads as zero, so the intersection clears it.
    std::fill(m_bits + count, m_bits + m_wordCount, 0u);
}

void CBitSet::Or(const CBitSet& other) {
    const std::uint16_t count = std::min(m_wordCount, other.m_wordCount);
    for (std::uint16_t i = 0; i < count; ++i) {
        m_bits[i] |= other.m_bits[i];
    }
}

void CBitSet::CopyFrom(const CBitSet& other) {
    const std::uint16_t count = std::min(m_wordCount, other.m_wordCount);
    std::copy_n(other.m_bits, count, m_bits);
    // Words the other set lacks read as zero.
    std::fill(m_bits + count, m_bits + m_wordCount, 0u);
}

void CBitSet::SetBit(std::uint32_t index, std::uint32_t value) {
    if (index >= m_bitCount) {
        return;
    }
    const std::uint32_t bit = 1u << (index % 32u);
    if (value != 0) {
        m_bits[index / 32u] |= bit;
    } else {
        m_bits[index / 32u] &= ~bit;
    }
}

bool CBitSet::GetBit(std::uint32_t index) const {
    if (index >= m_bitCount) {
        return false;
    }
    return (m_bits[index / 32u] >> (index % 32u) & 1u) != 0;
}

void CBitSet::Fill(std::uint32_t fill) {
    std::fill_n(m_bits, m_wordCount, fill != 0 ? 0xFFFFFFFFu : 0u);
}

std::size_t CBitSet::GetStorageSize(std::uint32_t bitCount) {
    return (static_cast<std::size_t>(bitCount) + 31u) / 32u * 4u;
}

} // namespace jxgl
