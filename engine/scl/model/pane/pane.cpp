// The pane base: construction and reset, capacities, children, transforms and animation
// bindings.
//
// Capacities: a pane with external memory (flag 0x8000) lets its children and binding arrays
// grow through the given allocator; any other pane takes one block, rounded down to 16 bytes
// from (children x 8 + bindings x 16 + 15), from the given allocator when it has room, else
// from the layout fallback, and views its two arrays into it.

#include "engine/scl/model/pane/pane.h"

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/matrix_math.h"
#include "engine/scl/base/layout_fixed_storage.h"
#include "engine/scl/math/layout_curve.h"
#include "engine/scl/math/layout_math.h"
#include "engine/scl/model/layout/layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jxgl::scl {

namespace pane {

uint32_t g_paneDefaultDrawOption = 0;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// The group of each channel code.
constexpr int8_t kChannelGroups[kAnimationChannelCount] = {
    0, 0, 0, 0, 0, 0, 0, 0,                          // 0..7 translation, rotation, scale
    1, 1,                                            // 8, 9 size
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2,                    // 10..19 byte parameters, colour words
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // 20..35 corner colours
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,     // 36..50 texture layers
    5, 5, 5,                                         // 51..53 patterns
    6,                                               // 54 visibility
    4, 4,                                            // 55, 56 pair record
    2,                                               // 57 float parameter
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  // 58..73 extra colours
    8, 9, 10};                                       // 74, 75, 76

// Enable-mask bit of each plain group (groups 4 and 5 have per-layer bits).
constexpr int8_t kGroupBit[11] = {0, 1, 2, 3, -1, -1, 4, 5, 6, 7, 8};
constexpr uint32_t kLayerBit0 = 9;     // group 4 layers 0..2, then the pair record (12)
constexpr uint32_t kPatternBit0 = 13;  // group 5 layers 0..2

bool Differs(float a, float b) { return std::fabs(a - b) > kLayoutTolerance; }

// A colour component from an animated value: clamp(value x 255, 0, 255), truncated.
uint8_t ColourByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;   // negative values and NaN
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

// The mask bit a binding needs, or -1 when the code has no group.
int32_t EnableBitOf(int32_t channel, int32_t group) {
    if (group == 4) {
        if (channel == 55 || channel == 56) return kLayerBit0 + 3;
        return static_cast<int32_t>(kLayerBit0) + (channel - 36) / 5;
    }
    if (group == 5) return static_cast<int32_t>(kPatternBit0) + (channel - 51);
    return group >= 0 ? kGroupBit[group] : -1;
}

// The attachment point of `attachment` on a parent of the given size (layout space, y up).
void AttachmentOffset(uint8_t attachment, int16_t width, int16_t height, float* x, float* y) {
    const uint32_t h = attachment >> 4;
    const uint32_t v = attachment & 0xF;
    *x = h == 0 ? -width / 2.0f : h == 2 ? width / 2.0f : 0.0f;
    *y = v == 0 ? height / 2.0f : v == 2 ? -height / 2.0f : 0.0f;
}

} // namespace pane

using namespace pane;

int32_t AnimationChannelGroup(int32_t channel) {
    return channel >= 0 && channel < kAnimationChannelCount ? kChannelGroups[channel] : -1;
}

void SetPaneDefaultDrawOption(uint32_t bit) { g_paneDefaultDrawOption = bit & 1u; }
uint32_t PaneDefaultDrawOption() { return g_paneDefaultDrawOption; }

CPane::CPane(SLayoutMemory* memory, int32_t memoryMode, const char* name, const char* userString, uint8_t kind,
             S_FLOAT_MATRIX44* world, S_FLOAT_MATRIX44* local, bool externalMemory, uint8_t layers,
             CLayout* layout)
    : m_memory(memory), m_memoryMode(memoryMode) {
    m_refCount = 0;
    drawOptions = PaneDefaultDrawOption();
    ResetFields();
    if (layout) {
        m_layout = layout;
        layout->AddPaneBackReference();
    }
    m_name = name ? name : "";
    m_userString = userString;
    m_nameLength = static_cast<uint16_t>(std::strlen(m_name));
    m_paneId = HashLayoutName(m_name);
    m_world = world;
    m_local = local;
    m_kind = kind;
    layerSets = layers;
    if (m_world) *m_world = IdentityMatrix44();
    if (m_local) *m_local = IdentityMatrix44();
    m_flags |= kNotifications;
    if (externalMemory) {
        m_flags |= kExternalMemory;
    } else {
        m_flags &= ~kExternalMemory;
    }
}

CPane::~CPane() {
    Reset();
    drawOptions = (drawOptions & ~1u) | PaneDefaultDrawOption();
    m_bindings.ReleaseStorage();
    m_bindings.BindAllocator(nullptr);
    m_children.ReleaseStorage();
    m_children.BindAllocator(nullptr);
}

void CPane::OnFinalRelease() {
    // The way back is taken first: the last pane of a released layout destroys the layout,
    // and with it the memory source, inside the destructor.
    const SLayoutMemoryReturn back =
        (m_flags & kConstructed) && m_memory ? m_memory->ReturnPath(m_memoryMode) : SLayoutMemoryReturn{};
    this->~CPane();
    back.Free(this);
}

SVector2 CPane::GetCornerPoint(int32_t corner) const {
    if (corner < 0 || corner > 3) return {};
    if (cornerPointsSet) return cornerPoints[corner];
    // The quad spans the size from the anchor: high nibble 0 left / 2 right, low nibble 0
    // top / 2 bottom, anything else centred.
    const float w = width, h = height;
    const uint32_t horizontal = anchor >> 4, vertical = anchor & 0xFu;
    const float left = horizontal == 0 ? 0.0f : horizontal == 2 ? -w : -w * 0.5f;
    const float top = vertical == 0 ? 0.0f : vertical == 2 ? h : h * 0.5f;
    return {(corner & 1) != 0 ? left + w : left, (corner & 2) != 0 ? top - h : top};
}

void CPane::SetCornerPoint(int32_t corner, float x, float y) {
    if (corner < 0 || corner > 3) return;
    if (!cornerPointsSet) {
        for (int32_t c = 0; c < 4; ++c) cornerPoints[c] = GetCornerPoint(c);
        cornerPointsSet = true;
    }
    cornerPoints[corner] = {x, y};
}

void CPane::ResetFields() {
    width = height = 0;
    for (SVector2& point : cornerPoints) point = {};
    cornerPointsSet = false;
    for (float& r : rotation) r = 0.0f;
    scale[0] = scale[1] = 1.0f;
    worldScale[0] = worldScale[1] = 1.0f;
    depth = 0.0f;
    anchor = 0x11;
    parentAttachment = 0x11;
    effectiveAlpha = 255;
    layerSets = 0;
    drawId = -1;
    for (int i = 0; i < 3; ++i) {
        previousParentPosition[i] = previousPosition[i] = 0.0f;
        translationFactors[i] = 1.0f;
    }
    previousParentPosition[3] = previousPosition[3] = 1.0f;
    sizeFactors[0] = sizeFactors[1] = 1.0f;
    m_name = "";
    m_userString = nullptr;
    m_paneId = 0;
    m_nameLength = 0;
    m_node = nullptr;
    m_parent = nullptr;
    m_world = nullptr;
    m_local = nullptr;
    m_listIndex = -1;
    m_kind = kResetKind;
    // Only the constructed and memory bits survive a reset: they say how the pane goes back.
    m_flags &= kConstructed | kExternalMemory;
}

void CPane::FreeCapacityBlock() {
    if (!m_blockSource) return;
    m_children.ReleaseStorage();
    m_bindings.ReleaseStorage();
    m_blockSource->Free(m_block);
    ReleaseAllocatorHandle(m_blockSource);
    m_blockSource = nullptr;
    m_block = nullptr;
}

void CPane::Reset() {
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        CPane* child = m_children[i];
        m_children[i] = nullptr;
        if (child) {
            if (child->m_parent == this) child->m_parent = nullptr;
            child->Release();
        }
    }
    m_children.ClearCount();
    for (uint32_t i = 0; i < m_bindings.Count(); ++i) {
        CLayoutCurve* curve = m_bindings[i].curve;
        m_bindings[i].curve = nullptr;
        if (curve) curve->Release();
    }
    m_bindings.ClearCount();
    FreeCapacityBlock();
    CLayout* layout = m_layout;
    m_layout = nullptr;
    ResetFields();
    if (layout) layout->DropPaneBackReference();
}

bool CPane::DrawTree(void* context, uint32_t /*flag*/) { return Draw(context); }

bool CPane::Draw(void* /*context*/) {
    m_flags |= kDrawn;
    return true;
}

void CPane::SetVertexColorRecursive(int32_t corner, uint32_t rgba) {
    SetVertexColor(corner, rgba);
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        if (CPane* child = m_children[i]) child->SetVertexColorRecursive(corner, rgba);
    }
}

void CPane::ReserveCapacity(uint32_t children, uint32_t bindings, CAllocatorHandle* allocator) {
    if (m_flags & kExternalMemory) {
        if (m_children.Mode() != 1) m_children.BindAllocator(allocator);
        if (m_bindings.Mode() != 1) m_bindings.BindAllocator(allocator);
        m_children.Reserve(children);
        m_bindings.Reserve(bindings);
        m_flags |= kReady | kCapacitiesSet;
        return;
    }
    m_flags |= kReady | kCapacitiesSet;
    if (m_block) return;  // fixed capacities are set once
    const uint64_t childBytes = uint64_t{children} * sizeof(CPane*);
    const uint64_t bindingBytes = uint64_t{bindings} * sizeof(SAnimationBinding);
    const uint64_t size = (childBytes + bindingBytes + 15) & ~uint64_t{15};
    if (size == 0) return;
    CAllocatorHandle* layoutAllocator = m_layout ? m_layout->Allocator() : nullptr;
    CAllocatorHandle* picked = PickAllocatorWithRoom(allocator, layoutAllocator, size);
    if (!picked) picked = PickAllocatorWithRoom(LayoutFallbackAllocator(), nullptr, size);
    if (!picked) return;
    m_block = picked->Allocate(size);
    if (!m_block) return;
    m_blockSource = RetainAllocatorHandle(picked);
    CFixedBlockCarver carver(m_block);
    carver.Take(m_children, children);
    carver.Take(m_bindings, bindings);
}

bool CPane::IsVisibleInHierarchy() const {
    for (const CPane* pane = this; pane; pane = pane->m_parent) {
        if (pane->m_flags & kHidden) return false;
    }
    return true;
}

void CPane::SetVisible(bool visible) {
    if (visible) {
        m_flags &= ~kHidden;
    } else {
        m_flags |= kHidden;
    }
}

void CPane::SetTranslation(float x, float y, float z) {
    if (!m_local) return;
    m_local->r[3] = {x, y, z, 1.0f};
    m_flags |= kTranslationChanged;
}

void CPane::SetRotation(float x, float y, float z) {
    rotation[0] = x;
    rotation[1] = y;
    rotation[2] = z;
    m_flags = (m_flags & ~kLocalValid) | kRotationScaleChanged;
}

void CPane::SetScale(float x, float y) {
    if (!Differs(x, scale[0]) && !Differs(y, scale[1])) return;
    scale[0] = x;
    scale[1] = y;
    m_flags = (m_flags & ~kLocalValid) | kRotationScaleChanged;
}

void CPane::UpdateLocalMatrix() {
    if ((m_flags & kLocalValid) || !m_local) return;
    const S_FLOAT_VECTOR4 translation = m_local->r[3];
    const S_FLOAT_VECTOR4 scaleVector{scale[0], scale[1], 1.0f, 0.0f};
    const S_FLOAT_VECTOR4 angles{rotation[0] * kDegreesToRadians, rotation[1] * kDegreesToRadians,
                                 rotation[2] * kDegreesToRadians, 0.0f};
    MatrixFromScaleEulerTranslation(m_local, &scaleVector, &angles, &translation);
    m_flags = (m_flags | kLocalValid) & ~kWorldValid;
}

int32_t CPane::UpdateWorldTransform(const S_FLOAT_MATRIX44* extra, bool parentUpdated) {
    if (!m_world || !m_local) return 0;
    if (!parentUpdated && m_parent) m_parent->UpdateWorldTransform(nullptr, false);
    UpdateLocalMatrix();
    if ((m_flags & kWorldValid) &&
        ((m_flags & (kRotationScaleChanged | kParentRotationScaleChanged)) ||
         ((m_flags & kTranslationChanged) && (m_flags & kRotated)))) {
        m_flags &= ~kWorldValid;
    }
    int32_t result = 0;
    if (!(m_flags & kWorldValid) || extra) {
        if (!m_parent || !m_parent->m_world) {
            worldScale[0] = scale[0];
            worldScale[1] = scale[1];
            *m_world = *m_local;
        } else {
            float ax = 0.0f, ay = 0.0f;
            AttachmentOffset(parentAttachment, m_parent->width, m_parent->height, &ax, &ay);
            worldScale[0] = m_parent->worldScale[0] * scale[0];
            worldScale[1] = m_parent->worldScale[1] * scale[1];
            S_FLOAT_MATRIX44 attach = IdentityMatrix44();
            attach.r[3] = {ax, ay, 0.0f, 1.0f};
            *m_world = MultiplyMatrix4x4(MultiplyMatrix4x4(*m_local, attach), *m_parent->m_world);
            const S_FLOAT_VECTOR4& parentT = m_parent->m_world->r[3];
            previousParentPosition[0] = parentT.x;
            previousParentPosition[1] = parentT.y;
            previousParentPosition[2] = parentT.z;
            previousParentPosition[3] = 1.0f;
            previousPosition[0] = m_local->r[3].x;
            previousPosition[1] = m_local->r[3].y;
            previousPosition[2] = m_local->r[3].z;
            previousPosition[3] = 1.0f;
        }
        if (extra) *m_world = MultiplyMatrix4x4(*m_world, *extra);
        m_flags |= kWorldValid;
        result = 1;
    } else if (m_flags & (kTranslationChanged | kParentTranslationChanged)) {
        S_FLOAT_VECTOR4& worldT = m_world->r[3];
        const S_FLOAT_VECTOR4& localT = m_local->r[3];
        if (!m_parent || !m_parent->m_world) {
            worldT = {localT.x, localT.y, localT.z, worldT.w};
        } else {
            float dx = localT.x - previousPosition[0];
            float dy = localT.y - previousPosition[1];
            const float dz = localT.z - previousPosition[2];
            const float sx = m_parent->worldScale[0];
            const float sy = m_parent->worldScale[1];
            const auto outside = [](float s) { return s < 0.9988079f || s > 1.0011921f; };
            if (outside(sx) || outside(sy)) {
                dx *= sx;
                dy *= sy;
            }
            const S_FLOAT_VECTOR4& parentT = m_parent->m_world->r[3];
            worldT.x += dx + (parentT.x - previousParentPosition[0]);
            worldT.y += dy + (parentT.y - previousParentPosition[1]);
            worldT.z += dz + (parentT.z - previousParentPosition[2]);
            previousParentPosition[0] = parentT.x;
            previousParentPosition[1] = parentT.y;
            previousParentPosition[2] = parentT.z;
            previousPosition[0] = localT.x;
            previousPosition[1] = localT.y;
            previousPosition[2] = localT.z;
        }
        result = 2;
    }
    const uint32_t changes = kTranslationChanged | kParentTranslationChanged | kRotationScaleChanged |
                             kParentRotationScaleChanged;
    if (m_children.Count() != 0 && (result == 1 || (m_flags & changes))) {
        const bool moved = (m_flags & (kTranslationChanged | kParentTranslationChanged)) != 0;
        const bool turned = (m_flags & (kRotationScaleChanged | kParentRotationScaleChanged)) != 0;
        for (uint32_t i = 0; i < m_children.Count(); ++i) {
            CPane* child = m_children[i];
            if (!child) continue;
            child->m_flags = moved ? child->m_flags | kParentTranslationChanged
                                   : child->m_flags & ~kParentTranslationChanged;
            child->m_flags = turned ? child->m_flags | kParentRotationScaleChanged
                                    : child->m_flags & ~kParentRotationScaleChanged;
            if (result == 1) child->m_flags &= ~kWorldValid;
        }
    }
    m_flags &= ~changes;
    return result;
}

void CPane::UpdateDerived(const float* eye, float /*dt*/) {
    if (const uint8_t* colour = ColourRecord()) {
        const uint8_t own = colour[6];
        if (m_parent && (m_parent->m_flags & kPassAlpha)) {
            effectiveAlpha = static_cast<uint8_t>(m_parent->effectiveAlpha / 255.0f * (own / 255.0f) * 255.0f);
        } else {
            effectiveAlpha = own;
        }
    }
    if (m_world) {
        const S_FLOAT_VECTOR4& t = m_world->r[3];
        if (eye) {
            const float dx = t.x - eye[0], dy = t.y - eye[1], dz = t.z - eye[2];
            depth = std::sqrt(dx * dx + dy * dy + dz * dz);
        } else {
            depth = -t.z;
        }
    }
    const bool turned = Differs(rotation[0], 0.0f) || Differs(rotation[1], 0.0f) || Differs(rotation[2], 0.0f);
    if (turned || (m_parent && (m_parent->m_flags & kRotated))) {
        m_flags |= kRotated;
    } else {
        m_flags &= ~kRotated;
    }
    const auto unit = [](float s) { return s >= 0.9988079f && s <= 1.0011921f; };
    if (unit(scale[0]) && unit(scale[1]) && !(m_parent && (m_parent->m_flags & kScaled))) {
        m_flags &= ~kScaled;
    } else {
        m_flags |= kScaled;
    }
    m_flags &= ~kDrawn;
}

void CPane::UpdateTreeDerived(const float* eye, float dt) {
    UpdateDerived(eye, dt);
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        if (CPane* child = m_children[i]) child->UpdateTreeDerived(eye, dt);
    }
}

void CPane::UpdateSubtree(const S_FLOAT_MATRIX44* extra, bool parentUpdated) {
    UpdateWorldTransform(extra, parentUpdated);
    const bool visible = IsVisibleInHierarchy();
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        CPane* child = m_children[i];
        if (child && (visible || !(child->m_flags & kWorldValid))) child->UpdateSubtree(nullptr, true);
    }
}

bool CPane::AttachChild(CPane* parent, CPane* child, bool keepPlacement) {
    if (!parent || !child || parent == child) return false;
    if (keepPlacement && parent->m_world && child->m_world && child->m_local) {
        if (!(parent->m_flags & kWorldValid)) parent->UpdateWorldTransform(nullptr, false);
        if (!(child->m_flags & kWorldValid)) child->UpdateWorldTransform(nullptr, false);
        float ax = 0.0f, ay = 0.0f;
        AttachmentOffset(child->parentAttachment, parent->width, parent->height, &ax, &ay);
        S_FLOAT_MATRIX44 frame = IdentityMatrix44();
        frame.r[3] = {ax, ay, 0.0f, 1.0f};
        frame = MultiplyMatrix4x4(frame, *parent->m_world);
        S_FLOAT_MATRIX44 inverse;
        if (InvertAffineMatrix(&inverse, &frame)) {
            S_FLOAT_MATRIX44 local = MultiplyMatrix4x4(*child->m_world, inverse);
            const S_FLOAT_VECTOR4 t = local.r[3];
            float s[3];
            for (int row = 0; row < 3; ++row) {
                S_FLOAT_VECTOR4& r = local.r[row];
                s[row] = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
                if (s[row] > 0.0f) r = {r.x / s[row], r.y / s[row], r.z / s[row], r.w};
            }
            S_FLOAT_VECTOR4 angles{};
            EulerFromMatrix(&angles, &local);
            const float degrees[3] = {angles.x * kRadiansToDegrees, angles.y * kRadiansToDegrees,
                                      angles.z * kRadiansToDegrees};
            const S_FLOAT_VECTOR4& current = child->m_local->r[3];
            if (Differs(t.x, current.x) || Differs(t.y, current.y) || Differs(t.z, current.z)) {
                child->m_local->r[3] = {t.x, t.y, t.z, 1.0f};
                child->m_flags |= kTranslationChanged;
            }
            if (Differs(degrees[0], child->rotation[0]) || Differs(degrees[1], child->rotation[1]) ||
                Differs(degrees[2], child->rotation[2])) {
                child->rotation[0] = degrees[0];
                child->rotation[1] = degrees[1];
                child->rotation[2] = degrees[2];
                child->m_flags = (child->m_flags & ~kLocalValid) | kRotationScaleChanged;
            }
            if (Differs(s[0], child->scale[0]) || Differs(s[1], child->scale[1])) {
                child->scale[0] = s[0];
                child->scale[1] = s[1];
                child->m_flags = (child->m_flags & ~kLocalValid) | kRotationScaleChanged;
            }
        }
    }
    // A full children table changes nothing: no parent, no reference.
    if (!parent->m_children.Push(child)) return false;
    child->IncrementRefCount();
    child->m_parent = parent;
    parent->m_flags &= ~kWorldValid;
    return true;
}

void CPane::GetScreenRect(int32_t out[4]) {
    float tx = 0.0f, ty = 0.0f, sx = scale[0], sy = scale[1];
    if (m_parent) {
        UpdateWorldTransform(nullptr, false);
        if (m_world) {
            tx = m_world->r[3].x;
            ty = m_world->r[3].y;
        }
        sx = worldScale[0];
        sy = worldScale[1];
    } else if (m_local) {
        tx = m_local->r[3].x;
        ty = m_local->r[3].y;
    }
    const auto w = static_cast<int32_t>(width * sx);
    const auto h = static_cast<int32_t>(height * sy);
    const uint32_t ha = anchor >> 4;
    const uint32_t va = anchor & 0xF;
    const int32_t hx = ha == 1 ? static_cast<int32_t>(-w / 2.0f) : ha == 2 ? -w : 0;
    const int32_t vy = va == 1 ? static_cast<int32_t>(-h / 2.0f) : va == 2 ? -h : 0;
    const float screenW = m_layout ? static_cast<float>(m_layout->ScreenWidth()) : 0.0f;
    const float screenH = m_layout ? static_cast<float>(m_layout->ScreenHeight()) : 0.0f;
    out[0] = static_cast<int32_t>(screenW / 2.0f + tx) + hx;
    out[1] = static_cast<int32_t>(screenH / 2.0f - ty) + vy;
    out[2] = w;
    out[3] = h;
}

void CPane::ApplyAnimationBindings(float time, const SAnimationEnableMask& mask) {
    for (uint32_t i = 0; i < m_bindings.Count(); ++i) {
        const SAnimationBinding& binding = m_bindings[i];
        const int32_t group = AnimationChannelGroup(binding.channel);
        const int32_t bit = EnableBitOf(binding.channel, group);
        if (bit < 0 || !(mask.bits & (1u << bit))) continue;
        if (!binding.curve || binding.curve->Keys().Count() == 0) continue;
        WriteAnimationChannel(binding.target, group, binding.channel,
                              static_cast<float>(binding.curve->Evaluate(time)));
    }
    if (!(mask.bits & (1u << kSubElementEnableBit))) return;
    ILayoutSubElements* elements = SubElements();
    if (elements == nullptr) return;
    const int32_t count = elements->Count();
    if (count <= 0) return;
    int32_t first = std::max(mask.firstSubElement, 0);
    int32_t last = std::max(mask.lastSubElement, 0);
    if (first > last) std::swap(first, last);
    const int32_t end = std::min<int64_t>(count, int64_t{last} + 1);
    for (int32_t index = first; index < end; ++index) {
        elements->Select(index);
        elements->ApplyAt(time);
    }
}

void CPane::WriteAnimationChannel(int32_t target, int32_t group, int32_t channel, float value) {
    switch (group) {
    case 0: {
        if (channel <= 2) {
            if (!m_local) return;
            float* row = &m_local->r[3].x;
            const float scaled = value * translationFactors[channel];
            if (Differs(scaled, row[channel])) {
                row[channel] = scaled;
                m_flags |= kTranslationChanged;
            }
            return;
        }
        float* slot = channel <= 5 ? &rotation[channel - 3] : &scale[channel - 6];
        if (Differs(value, *slot)) {
            *slot = value;
            m_flags = (m_flags & ~kLocalValid) | kRotationScaleChanged;
        }
        return;
    }
    case 1:
        if (channel == 8) {
            width = static_cast<int16_t>(value * sizeFactors[0]);
        } else {
            height = static_cast<int16_t>(value * sizeFactors[1]);
        }
        return;
    case 3: {
        const int32_t corner = (channel - 20) / 4;
        const int32_t shift = ((channel - 20) % 4) * 8;
        const uint32_t byte = ColourByte(value);
        const uint32_t colour = GetVertexColor(corner);
        SetVertexColor(corner, (colour & ~(0xFFu << shift)) | (byte << shift));
        return;
    }
    case 2: {
        if (channel == 10 || channel == 11) {
            if (uint8_t* bytes = ByteParameters(target)) bytes[channel == 10 ? 6 : 5] = ColourByte(value);
        } else if (channel == 57) {
            if (float* parameter = FloatParameter(target)) *parameter = value;
        } else if (SKindColourRecord* record = KindColourRecord(target)) {
            const int32_t word = (channel - 12) / 4;
            const int32_t shift = ((channel - 12) % 4) * 8;
            record->colours[word] = (record->colours[word] & ~(0xFFu << shift)) | (uint32_t{ColourByte(value)} << shift);
        }
        return;
    }
    case 4:
        if (channel == 55 || channel == 56) {
            if (float* pair = PairRecord(target)) pair[channel - 55] = value;
            return;
        }
        WriteKindChannel(target, group, channel, value);
        return;
    case 6: {
        const auto truncated = static_cast<int64_t>(value + 0.0000119209f);
        SetVisible((truncated & 0xFF) != 0);
        return;
    }
    case 7:
        if (uint32_t* colours = ExtraColours(target)) {
            const int32_t colour = (channel - 58) / 4;
            const int32_t shift = ((channel - 58) % 4) * 8;
            colours[colour] = (colours[colour] & ~(0xFFu << shift)) | (uint32_t{ColourByte(value)} << shift);
            OnExtraColoursChanged(target);
        }
        return;
    case 8:
    case 9:
        if (channel == 74 || channel == 75) {
            if (float* record = ExtraRecord(channel - 74, target)) record[1] = value;
        }
        return;
    case 10:
        if (SKindColourRecord* record = KindColourRecord(target)) record->value = value;
        return;
    default:
        WriteKindChannel(target, group, channel, value);
        return;
    }
}

void CPane::OnPropertyChange(const char* property, const void* argument) {
    if (!(m_flags & kNotifications) || property == nullptr || argument == nullptr) return;
    const auto& change = *static_cast<const STextureChange*>(argument);
    if (change.second < 0 || change.second >= layerSets || change.layerIndex < 0 ||
        change.layerIndex >= GetLayerCount(change.second)) {
        return;
    }
    if (std::strcmp(property, kTextureHandleProperty) == 0) {
        if (change.newHandle == nullptr || change.newHandle->layout == m_layout) {
            RebindLayerTexture(change.layerIndex, change.second, change.oldHandle, change.newHandle);
        }
        return;
    }
    if (std::strcmp(property, kTextureHandleByIdProperty) != 0 || m_layout == nullptr) return;
    const auto handleOf = [this](int32_t id) -> const STextureHandle* {
        const SLayoutTextureEntry* entry = id >= 0 ? m_layout->GetTextureEntry(static_cast<uint32_t>(id)) : nullptr;
        return entry != nullptr ? entry->handle : nullptr;
    };
    // Only ids of bound textures name a new handle.
    if (change.newId != -1 && (change.newId < 0 || static_cast<uint32_t>(change.newId) >= m_layout->boundTextures)) return;
    const STextureHandle* now = handleOf(change.newId);
    RebindLayerTexture(change.layerIndex, change.second, handleOf(change.oldId), now);
    if (SLayerTextureBinding* binding = LayerTextureBinding(change.layerIndex, change.second)) {
        m_flags &= ~kNotifications;
        binding->SetTexture(now, false);
        m_flags |= kNotifications;
    }
}

CLayoutCurve* CPane::GetAnimationCurve(int32_t channel, int32_t target) const {
    if (!AcceptsChannelGroup(target, AnimationChannelGroup(channel))) return nullptr;
    for (uint32_t i = 0; i < m_bindings.Count(); ++i) {
        if (m_bindings[i].target == target && m_bindings[i].channel == channel) return m_bindings[i].curve;
    }
    return nullptr;
}

SAnimationBinding* CPane::FindAnimationBinding(int32_t target, int32_t channel) {
    SAnimationBinding* found = nullptr;
    for (uint32_t i = 0; i < m_bindings.Count(); ++i) {
        if (m_bindings[i].target == target && m_bindings[i].channel == channel) found = &m_bindings[i];
    }
    return found;
}

bool CPane::SetAnimationBinding(int32_t target, int32_t channel, CLayoutCurve* curve) {
    if (SAnimationBinding* existing = FindAnimationBinding(target, channel)) {
        if (existing->curve) existing->curve->Release();
        existing->curve = curve;
        return true;
    }
    SAnimationBinding binding;
    binding.curve = curve;
    binding.target = target;
    binding.channel = static_cast<int16_t>(channel);
    return m_bindings.Push(binding);
}

bool CPane::BindAnimationCurve(int32_t channel, CLayoutCurve* curve, bool replace, int32_t target) {
    const int32_t group = AnimationChannelGroup(channel);
    if (group < 0 || !curve || !AcceptsChannelGroup(target, group)) return false;
    if (FindAnimationBinding(target, channel) && !replace) return false;
    curve->IncrementRefCount();
    if (!SetAnimationBinding(target, channel, curve)) {
        curve->Release();
        return false;
    }
    return true;
}

} // namespace jxgl::scl
