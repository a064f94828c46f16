#pragma once
// jxgl::CBitSet: a set of bits over 32-bit words that the caller owns (the navigation
// code keeps its visited and blocked flags in these). Bit i is bit i % 32 of word i / 32.
//
//   std::vector<uint32_t> words(jxgl::CBitSet::GetStorageSize(cellCount) / 4);
//   jxgl::CBitSet visited;
//   visited.AttachFilled(cellCount, 0, words.data());
//   visited.SetBit(cell, 1);
//
// The set never allocates; the words must outlive the attachment. Whole words are
// written, so the unused bits of the last word follow Fill and the word operations.
// The word operations run over this set's words; a word the other set does not have
// reads as zero.
// Not thread-safe: one user at a time.

#include <cstddef>
#include <cstdint>

namespace jxgl {

/// A bit set over caller-supplied words.
class CBitSet {
public:
    /// A detached set: no words, bit count 0.
    CBitSet() = default;

    /// Attaches `words` holding `bitCount` bits, contents unchanged. Only a detached set
    /// with a positive bit count and non-null words attaches; answers whether it did.
    bool Attach(std::uint32_t bitCount, std::uint32_t* words);
    /// As Attach, then fills every word with `fill` (0: all clear, otherwise all set).
    bool AttachFilled(std::uint32_t bitCount, std::uint32_t fill, std::uint32_t* words);
    /// Forgets the words; the set becomes detached. Nothing happens on a detached set.
    void Detach();

    /// Word by word this &= other over this set's words; a word the other set lacks
    /// (shorter or detached) reads as zero, so those words end clear.
    void And(const CBitSet& other);
    /// Word by word this |= other over this set's words; a missing word reads as zero,
    /// so those words keep their bits.
    void Or(const CBitSet& other);
    /// Word by word this = other over this set's words; a missing word reads as zero.
    void CopyFrom(const CBitSet& other);

    /// Sets bit `index` (value nonzero) or clears it (0). An index past the bit count is
    /// ignored.
    void SetBit(std::uint32_t index, std::uint32_t value);
    /// True when bit `index` is set; false past the bit count or when detached.
    bool GetBit(std::uint32_t index) const;
    /// Writes every word: all bits clear for `fill` 0, all set otherwise.
    void Fill(std::uint32_t fill);

    /// Bytes of words needed for `bitCount` bits: whole 32-bit words.
    static std::size_t GetStorageSize(std::uint32_t bitCount);

    /// Number of bits; 0 when detached.
    std::uint32_t GetBitCount() const { return m_bitCount; }
    /// Number of words, (bit count + 31) / 32.
    std::uint16_t GetWordCount() const { return m_wordCount; }
    /// The attached words, or null.
    std::uint32_t* GetWords() const { return m_bits; }

    /// The most bits a set can hold: the word count is 16 bits wide.
    static constexpr std::uint32_t kMaxBitCount = 0xFFFFu * 32u;

private:
    std::uint32_t* m_bits = nullptr;
    std::uint32_t m_bitCount = 0;
    std::uint16_t m_wordCount = 0;
};

} // namespace jxgl
