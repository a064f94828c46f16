// The common view setting record (see common_view_setting.h).

#include "engine/render/view/common_view_setting.h"

#include <array>
#include <bit>

namespace quon {

namespace common_view_setting {
#include "engine/render/view/view_type_tables.inc"

// Words an element list takes: one per element, bytes packed four to a word.
constexpr std::uint32_t WordsOf(std::uint32_t typeCode) {
    const std::uint32_t count = typeCode & 0xFFFFFFu;
    return (typeCode >> 24) == 1u ? (count + 3) / 4 : count;
}

constexpr std::array<std::uint32_t, E_CommonViewSettingPropertyCount + 1> MakeOffsets() {
    std::array<std::uint32_t, E_CommonViewSettingPropertyCount + 1> offsets{};
    for (std::uint32_t i = 0; i < E_CommonViewSettingPropertyCount; ++i) {
        offsets[i + 1] = offsets[i] + WordsOf(kCommonViewSettingRows[i].typeCode);
    }
    return offsets;
}
constexpr auto kOffsets = MakeOffsets();
static_assert(kOffsets[E_CommonViewSettingPropertyCount] == kCommonViewSettingWords, "one word per element");

} // namespace common_view_setting

std::uint32_t CommonViewSettingWordOffset(std::uint32_t index) {
    return index <= E_CommonViewSettingPropertyCount ? common_view_setting::kOffsets[index] : 0;
}

std::uint32_t SCommonViewSetting::Word(std::uint32_t index) const { return words[CommonViewSettingWordOffset(index)]; }

std::uint32_t* SCommonViewSetting::WordPointer(std::uint32_t index) { return &words[CommonViewSettingWordOffset(index)]; }

SCommonViewSetting SCommonViewSetting::AbsentValues() {
    using namespace common_view_setting;
    SCommonViewSetting s;
    for (std::uint32_t i = 0; i < E_CommonViewSettingPropertyCount; ++i) {
        for (std::uint32_t w = kOffsets[i]; w < kOffsets[i + 1]; ++w) s.words[w] = kCommonViewSettingRows[i].absent;
    }
    return s;
}

SCommonViewSetting SCommonViewSetting::RecordDefaults() {
    SCommonViewSetting s = AbsentValues();
    *s.WordPointer(E_CvsVisiblityFlag) = 0xF1FBFFFFu;
    return s;
}

} // namespace quon
