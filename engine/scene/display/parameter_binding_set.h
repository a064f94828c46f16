#pragma once
// Shader parameter binding sets: the `parameters` entry of a draw item. A set tells the
// renderer, for every program of the item's shader, at which slot each named parameter
// lives, and holds one value per parameter. It is one shared render value (a list, kind 21)
// of N + 2 members:
//   0      the slot table: N x P ints, program-major (entry p x N + i: the packed slot of
//          parameter i in program p, -1 when the program lacks it or is empty);
//   1      the name hashes: N ints (type path hash of each name);
//   2..    the N values, each {valueCount, valueType} over the record's bytes.
// P is the program count of the shader value (kind 16), at most 26.
//
//   quon::RenderValue* set = quon::BuildParameterBindingSet(cache, context, item.shader, records, n);
//   item.parameters = set;                          // the item owns this reference
//
// Displaysets with a fixed parameter list build from the constant lists below; model
// materials build from their own parameter records.

#include "engine/scene/model/data/model_data.h"

#include <cstdint>
#include <span>

namespace quon {

struct RenderValue;
struct DrawItem;
class CRenderResourceCache;
class CTaskContext;

/// Programs a binding set serves at most.
inline constexpr std::uint32_t kMaxBindingPrograms = 26;
/// Name hash of "coeffs".
inline constexpr std::uint32_t kCoeffsParameterHash = 0x7747E11Au;

/// The programs of a shader value: P = its count, 26 when the count exceeds 26, 0 for a
/// value that is not a program array (kind 16). Writes up to 26 program pointers (null for
/// empty elements) and answers P.
std::uint32_t GetShaderPrograms(const RenderValue* shader, void* programs[kMaxBindingPrograms]);

/// The binding set of `records` for the programs of `shader` (null: no programs), with one
/// reference for the caller; null when the cache cannot supply it. A record whose value is
/// not a plain value (kinds 1..9) or whose bytes do not cover its count leaves its member
/// null.
RenderValue* BuildParameterBindingSet(CRenderResourceCache* cache, CTaskContext* context, const RenderValue* shader,
                                      const jxgl::MaterialParam* records, std::uint32_t count);

/// The fixed lists of the displaysets that carry one.
std::span<const jxgl::MaterialParam> ProjectionMapPlaneParameters();
std::span<const jxgl::MaterialParam> StreamWaterRiverParameters();
std::span<const jxgl::MaterialParam> QuadrangleExParameters();
std::span<const jxgl::MaterialParam> ScreenLayoutFreeShapeParameters();

/// Stores `shader` in the item's `shader` entry (borrowed) and the set of `list` for it in
/// its `parameters` entry (owned; a previous set is released). False when no set was made.
bool BindFixedParameterList(CRenderResourceCache* cache, CTaskContext* context, DrawItem* item,
                            RenderValue* shader, std::span<const jxgl::MaterialParam> list);
/// The ProjectionMapPlane and StreamWaterRiver forms of BindFixedParameterList.
bool BuildProjectionMapPlaneParameters(CRenderResourceCache* cache, CTaskContext* context, DrawItem* item,
                                       RenderValue* shader);
bool BuildStreamWaterRiverParameters(CRenderResourceCache* cache, CTaskContext* context, DrawItem* item,
                                     RenderValue* shader);

} // namespace quon
