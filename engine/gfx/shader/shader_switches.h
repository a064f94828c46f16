#pragma once
// The shader operations the noise fills of render targets call: static switches of the
// switch block (each marking the variant dirty on a change), the noise parameter rows of the
// noise shaders, the ready test and the end of a pass, where the draw is recorded.
//
//   jxgl::SetShaderSwitch0Direct(shader, 0);
//   jxgl::SetNoiseParameters2D(shader, block);
//   jxgl::FinishPass(shader);                 // the draw

#include "engine/gfx/shader/shader.h"

#include <cstdint>

namespace jxgl {

/// Whether the shader is loaded and its pass can be recorded.
bool IsStandardShaderReady(const CShader* shader);
/// Static switch 0 set and the variant marked dirty.
void SetShaderSwitch0Direct(CShader* shader, int32_t value);
/// Static switch 1 set from a flag; dirty on a change.
void SetShaderSwitch1Flag(CShader* shader, bool value);
/// The layered-noise switch (switch 15) when the shader has more than 15 switches.
void SetLayeredNoiseSwitch(CShader* shader, bool value);
/// The standard value switch (switch 19) when the shader has at least 20 switches.
void SetStandardValueSwitch(CShader* shader, int32_t value);
/// The noise rows from a 2D block (three rows: {octave bits, persistence, frequency u,
/// frequency v}, {scale, ...}, {offset}).
void SetNoiseParameters2D(CShader* shader, const float (&block)[3][4]);
/// The noise rows from a layered block (six rows of four lanes, one lane per layer).
void SetNoiseParametersLayered(CShader* shader, const float (&block)[6][4]);
/// Ends the shader's pass: the draw is recorded here.
void FinishPass(CShader* shader);

/// Static switch `index` of the shader's switch block: word `index` of the requested
/// technique block. Set to `value` when the block holds that word and the value differs; the
/// change marks the variant dirty (the next commit selects the technique again). False when
/// the shader has no such switch.
bool SetStaticSwitch(CShader* shader, uint32_t index, int32_t value);
/// The value of static switch `index`, or 0 when the shader has no such switch.
int32_t GetStaticSwitch(const CShader* shader, uint32_t index);
/// The three byte flags, each written only when different.
void SetShaderFlagBytes(CShader* shader, uint8_t a, uint8_t b, uint8_t c);
/// The tree wind rows: "vWndDir" = direction, "fWndScale" = sqrt(strength * scale * 0.01) *
/// 0.1, "fWndPhase" = phase, "fAllWndScl" = scale (rows the shader lacks are skipped; a row
/// is marked dirty only when its value changes).
void SetTreeWindConstants(CShader* shader, const float (&direction)[3], float strength, float phase, float scale);
/// The default material rows: "vDifScl", "vSpcScl" and "vAmbScl" to (1, 1, 1, 1) where the
/// shader has them.
void SetShaderMaterialDefaults(CShader* shader);

} // namespace jxgl
