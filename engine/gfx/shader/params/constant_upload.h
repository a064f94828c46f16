#pragma once
// Constant uploads: a parameter row's new values turned into constant-write commands of the
// graphics device for one program stage, and the placement of rows in constant registers.
//
//   EmitVertexConstants(device, row);     // the row has a vertex location word
//   EmitPixelRegisters(device, row);      // no location, a register base
//   if (ReserveVertexRegisters(table, binding, 0, bitmap, 64) >= 0) ...the pass is unusable...
//
// Location form: the program's location word says where the value goes; an array sends up
// to the end of the dirty range (at most what the program holds). Register form: 16-byte
// registers from the row's register base, one register per element of a float to float3
// row. No emitter reads past the row's inline value or its attached storage.

#include <cstdint>

namespace jxgl {

class CGraphicsDevice;
class CShaderParameterTable;
class CShaderStageBinding;
struct SShaderParameterRow;

/// Records the uploads of `row` for stage `stage` (vertex, pixel, hull, domain, geometry,
/// compute) in location form / register form.
void EmitConstants(CGraphicsDevice* device, SShaderParameterRow& row, uint32_t stage);
void EmitRegisters(CGraphicsDevice* device, SShaderParameterRow& row, uint32_t stage);

inline void EmitVertexConstants(CGraphicsDevice* d, SShaderParameterRow& r) { EmitConstants(d, r, 0); }
inline void EmitPixelConstants(CGraphicsDevice* d, SShaderParameterRow& r) { EmitConstants(d, r, 1); }
inline void EmitHullConstants(CGraphicsDevice* d, SShaderParameterRow& r) { EmitConstants(d, r, 2); }
inline void EmitDomainConstants(CGraphicsDevice* d, SShaderParameterRow& r) { EmitConstants(d, r, 3); }
inline void EmitGeometryConstants(CGraphicsDevice* d, SShaderParameterRow& r) { EmitConstants(d, r, 4); }
inline void EmitComputeConstants(CGraphicsDevice* d, SShaderParameterRow& r) { EmitConstants(d, r, 5); }
inline void EmitVertexRegisters(CGraphicsDevice* d, SShaderParameterRow& r) { EmitRegisters(d, r, 0); }
inline void EmitPixelRegisters(CGraphicsDevice* d, SShaderParameterRow& r) { EmitRegisters(d, r, 1); }
inline void EmitHullRegisters(CGraphicsDevice* d, SShaderParameterRow& r) { EmitRegisters(d, r, 2); }
inline void EmitDomainRegisters(CGraphicsDevice* d, SShaderParameterRow& r) { EmitRegisters(d, r, 3); }
inline void EmitGeometryRegisters(CGraphicsDevice* d, SShaderParameterRow& r) { EmitRegisters(d, r, 4); }
inline void EmitComputeRegisters(CGraphicsDevice* d, SShaderParameterRow& r) { EmitRegisters(d, r, 5); }

/// Places the vertex / pixel rows of `table` (all rows, or a shared table's active rows) in
/// constant registers from the stage binding's entries starting at `first`, marking them in
/// `bitmap` (`words` long). -1 when every row was placed; else the row that could not be
/// (rows placed before it stay placed).
int32_t ReserveVertexRegisters(CShaderParameterTable* table, const CShaderStageBinding* binding, uint32_t first,
                               uint64_t* bitmap, uint32_t words);
int32_t ReservePixelRegisters(CShaderParameterTable* table, const CShaderStageBinding* binding, uint32_t first,
                              uint64_t* bitmap, uint32_t words);
int32_t ReserveVertexRegistersActive(CShaderParameterTable* table, const CShaderStageBinding* binding,
                                     uint32_t first, uint64_t* bitmap, uint32_t words);
int32_t ReservePixelRegistersActive(CShaderParameterTable* table, const CShaderStageBinding* binding,
                                    uint32_t first, uint64_t* bitmap, uint32_t words);

} // namespace jxgl
