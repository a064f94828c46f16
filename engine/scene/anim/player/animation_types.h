#pragma once
// The seventeen animation types: their type-info singletons and the start-up registration
// steps that replace the catalogue's placeholder rows with them.
//
//   quon::InstallAnimationTypeRegistrationSteps();        // before the start-up registration
//   quon::IObjectTypeInfo* type = quon::GetAnimationTypeInfo(0x11A85121u);  // SequentialPlayer

#include <cstdint>

namespace quon {

class ITypeInfo;
class IObjectTypeInfo;

/// Path hashes of the animation types.
inline constexpr std::uint32_t kAnimationParamsTypeHash = 0x788ACCCBu;
inline constexpr std::uint32_t kBlendPlayerTypeHash = 0x7BDD07F3u;
inline constexpr std::uint32_t kDefaultPlayerTypeHash = 0x38067E62u;
inline constexpr std::uint32_t kFaceTypeHash = 0x95F450A4u;
inline constexpr std::uint32_t kFullbodyIKTypeHash = 0xCAA058EEu;
inline constexpr std::uint32_t kLinkTreeTypeHash = 0x8DEC7869u;
inline constexpr std::uint32_t kFootStampTypeHash = 0xE3D885D6u;
inline constexpr std::uint32_t kGeneralFBIKControllerTypeHash = 0x1D409063u;
inline constexpr std::uint32_t kMotionGraphTypeHash = 0x25CB2819u;
inline constexpr std::uint32_t kMultiplePlayerTypeHash = 0x42339570u;
inline constexpr std::uint32_t kScriptPlayerTypeHash = 0x5B946A36u;
inline constexpr std::uint32_t kSequentialPlayerTypeHash = 0x11A85121u;
inline constexpr std::uint32_t kSpecifiedFramePlayerTypeHash = 0x5AF35603u;
inline constexpr std::uint32_t kUniformlyAcceleratedTypeHash = 0xC1908E7Bu;
inline constexpr std::uint32_t kFaceDataTypeHash = 0xC9E0817Cu;
inline constexpr std::uint32_t kVisualizerTypeHash = 0xA914270Fu;

/// The object type info registered under `hash` (one of the sixteen object types), or null.
IObjectTypeInfo* GetAnimationTypeInfo(std::uint32_t hash);
/// Every type info of the family in table order (the sixteen object types, then
/// MotionNoiseSet); `count` receives the number.
ITypeInfo* const* GetAnimationTypeInfos(std::uint32_t* count);

/// Installs the registration steps of the seventeen types (and the animation data runtime the
/// data types beside them read through); answers how many steps were installed.
std::uint32_t InstallAnimationTypeRegistrationSteps();

} // namespace quon
