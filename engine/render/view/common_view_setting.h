#pragma once
// SCommonViewSetting: the values of a CommonViewSetting object (one shared block of debug,
// visualisation and quality switches), one 32-bit word per element in property order. The
// View object keeps its own copy and every frame copies it into the frame arena; the render
// code reads the fields by property index.
//
//   const quon::SCommonViewSetting* s = frame->commonSetting;    // may be null
//   if (s != nullptr && (s->Word(quon::E_CvsVisiblityFlag) & 0x800) == 0) shadowMask = 0;

#include <cstdint>

namespace quon {

/// Indices of the properties the view code reads.
enum ECommonViewSettingProperty : std::uint32_t {
    E_CvsVisiblityFlag = 0,
    E_CvsSelectedObjectsVisiblityFlag = 1,
    E_CvsEffectDisplaylistDepthResolution = 40,
    E_CvsEffectDisplaylistMaxPrimNum = 41,
    E_CvsEffectLightGroupID = 42,
    E_CvsMaxSDFNum = 66,
    E_CvsClusterMaxSDFInstanceNum = 67,
    E_CvsClusterMaxPolyLightNum = 68,
    E_CvsFrustumViewCullingType = 85,
    E_CvsScreenLayoutDLVertexBufferSize = 86,
    E_CvsScreenLayoutDLIndexBufferSize = 87,
    E_CvsScreenLayoutDLMaxRegisterObjectNum = 88,
    E_CvsScreenLayoutDLDataCopyBufferSize = 89,
    E_CvsFlagEX2 = 94,
    E_CommonViewSettingPropertyCount = 102,
};

/// Words of all 102 properties (lists of several elements take one word each).
inline constexpr std::uint32_t kCommonViewSettingWords = 113;

struct SCommonViewSetting {
    std::uint32_t words[kCommonViewSettingWords] = {};
    /// ORed into the layer word of every submission (0 unless the render code sets it).
    std::uint32_t layerWord = 0;

    /// The first word of property `index`.
    std::uint32_t Word(std::uint32_t index) const;
    std::uint32_t* WordPointer(std::uint32_t index);
    /// The record's constructor state (the type info's values before any object is created):
    /// "VisiblityFlag" 0xF1FBFFFF, the other properties their absent values.
    static SCommonViewSetting RecordDefaults();
    /// Every property at its absent value.
    static SCommonViewSetting AbsentValues();
};

/// The first word of property `index` within SCommonViewSetting::words (the word count for
/// index 102).
std::uint32_t CommonViewSettingWordOffset(std::uint32_t index);

} // namespace quon
