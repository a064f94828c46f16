// The drawing-kind panes' least form and their creator.

#include "engine/scl/model/pane_kinds/kind_pane.h"

#include "engine/scl/base/layout_memory.h"
#include "engine/scl/model/layout/layout.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace jxgl::scl {

bool CKindPane::HasTextureLayers() const {
    const uint8_t kind = Kind();
    return kind == 1 || kind == 3 || kind == 7 || kind == 8 || kind == 10;
}

bool CKindPane::AcceptsChannelGroup(int32_t /*target*/, int32_t group) const {
    if (group == 4 || group == 5) return HasTextureLayers();
    return group == 0 || group == 1 || group == 3 || group == 6;
}

void CKindPane::WriteKindChannel(int32_t /*target*/, int32_t group, int32_t channel, float value) {
    if (group == 4 && channel >= 36 && channel <= 50) {
        SPaneMaterialLayer* layer = Layer(static_cast<uint32_t>((channel - 36) / 5));
        if (layer == nullptr) return;
        switch ((channel - 36) % 5) {
        case 0: layer->translation[0] = value; break;
        case 1: layer->translation[1] = value; break;
        case 2: layer->scale[0] = value; break;
        case 3: layer->scale[1] = value; break;
        default: layer->rotation = value; break;
        }
        return;
    }
    if (group == 5 && channel >= 51 && channel <= 53) {
        // The pattern index is the value truncated, kept inside the first map's pattern list.
        SPaneMaterialLayer* layer = Layer(static_cast<uint32_t>(channel - 51));
        if (layer == nullptr || layer->maps[0].patternCount == 0 || !(value >= 0.0f)) return;
        const auto index = static_cast<uint64_t>(value);
        layer->pattern = static_cast<uint32_t>(std::min<uint64_t>(index, layer->maps[0].patternCount - 1));
        layer->maps[0].texture = layer->maps[0].patterns[layer->pattern];
    }
}

namespace kind_pane_detail {

SubElementListMaker g_listMakers[15] = {};

} // namespace kind_pane_detail

SubElementListMaker SetSubElementListMaker(uint8_t kind, SubElementListMaker maker) {
    if (kind > 14) return nullptr;
    SubElementListMaker previous = kind_pane_detail::g_listMakers[kind];
    kind_pane_detail::g_listMakers[kind] = maker;
    return previous;
}

void CKindPane::SetUpTextEffects() {
    const uint8_t* a = m_text.attributes;
    const auto u16 = [a](uint32_t at) { return static_cast<uint16_t>(a[at] | a[at + 1] << 8); };
    uint32_t flags = 0, valueA = 0;
    std::memcpy(&flags, a, 4);
    std::memcpy(&valueA, a + 72, 4);
    SPaneTextEffect& first = m_textEffects[0];
    if (flags & 0x8u) {
        first.started = 1;
        first.valueD = static_cast<int8_t>(a[80]);
        first.valueE = static_cast<int8_t>(a[81]);
        first.valueA = static_cast<float>(valueA);
        first.valueC = u16(78);
        first.option = (flags >> 5) & 1u;
        first.valueF = u16(82);
        first.enabled = 1;
    }
    if (flags & 0x10u) {
        SPaneTextEffect& second = m_textEffects[1];
        second.started = 1;
        second.value8 = static_cast<int8_t>(a[38]);
        second.carried = first.valueA;
        second.valueB = u16(76);
    }
}

CKindPane::~CKindPane() {
    if (m_subElements != nullptr) m_subElements->Destroy();
    if (m_canvas != nullptr) {
        m_canvas->~CCanvas();
        Give(m_canvas);
    }
    for (uint32_t l = 0; l < m_layerCount; ++l) {
        for (SPaneTextureMap& map : m_layers[l].maps) Give(map.patterns);
        m_layers[l].~SPaneMaterialLayer();
    }
    Give(m_text.text);
    Give(m_vertices);
    Give(m_indices);
}

const STextureHandle* CKindPane::LayerTexture(int32_t layer) const {
    if (!HasTextureLayers() || layer < 0 || uint32_t(layer) >= m_layerCount) return nullptr;
    return m_layers[layer].maps[0].texture;
}

bool CKindPane::SetLayerTexture(int32_t layer, const STextureHandle* texture) {
    if (!HasTextureLayers() || layer < 0 || uint32_t(layer) >= m_layerCount) return false;
    SPaneMaterialLayer& target = m_layers[layer];
    target.maps[0].texture = texture;
    if (target.mapCount == 0) target.mapCount = 1;
    return true;
}

bool CKindPane::MakeCanvas(bool deferred) {
    if (Kind() != 9 || m_canvas != nullptr) return false;
    void* place = Carve(sizeof(CCanvas));
    if (place == nullptr) return false;
    m_canvas = new (place) CCanvas(this, deferred);
    if (Layout() != nullptr) m_canvas->BindAllocator(Layout()->Allocator());
    return true;
}

bool CKindPane::Draw(void* context) {
    if (m_canvas != nullptr) {
        const uint32_t flags = Flags();
        const bool visible = (flags & kDrawAlways) != 0 ||
                             ((flags & kReady) != 0 && IsVisibleInHierarchy() && effectiveAlpha != 0);
        const bool handed = m_canvas->Draw(visible);
        return CPane::Draw(context) && handed;
    }
    return CPane::Draw(context);
}

void CKindPane::OnAddedToLayout() {
    if (m_canvas != nullptr && Layout() != nullptr) m_canvas->BindAllocator(Layout()->Allocator());
}

void* CKindPane::Carve(uint64_t bytes) {
    return m_source != nullptr ? m_source->AllocateAligned(bytes, 8, kLayoutTag) : nullptr;
}

void CKindPane::Give(void* block) {
    if (block == nullptr || m_source == nullptr) return;
    // A block carved from the chunk gives back its chunk reference; one the chunk could not
    // hold came from the fallback heap, whichever mode the source was in when the pane was made.
    const CLayoutMemoryBlock* chunk = m_source->Block();
    m_source->Free(block, chunk != nullptr && chunk->Contains(block) ? 0 : 1);
}

bool CKindPane::SetText(const char16_t* text, uint32_t length) {
    auto* copy = static_cast<char16_t*>(Carve((static_cast<uint64_t>(length) + 1) * sizeof(char16_t)));
    if (copy == nullptr) return false;
    if (length != 0) std::memcpy(copy, text, length * sizeof(char16_t));
    copy[length] = u'\0';
    Give(m_text.text);
    m_text.text = copy;
    m_text.length = length;
    return true;
}

void CKindPane::ResetTextState() {
    Give(m_text.text);
    m_text.text = nullptr;
    m_text.length = 0;
}

bool CKindPane::SetGeometry(const void* vertices, uint32_t vertexCount, const void* indices, uint32_t indexCount) {
    void* v = vertexCount != 0 ? Carve(uint64_t{vertexCount} * 40) : nullptr;
    void* i = indexCount != 0 ? Carve(uint64_t{indexCount} * 4) : nullptr;
    if ((vertexCount != 0 && v == nullptr) || (indexCount != 0 && i == nullptr)) {
        Give(v);
        Give(i);
        return false;
    }
    if (v != nullptr) std::memcpy(v, vertices, uint64_t{vertexCount} * 40);
    if (i != nullptr) std::memcpy(i, indices, uint64_t{indexCount} * 4);
    Give(m_vertices);
    Give(m_indices);
    m_vertices = v;
    m_vertexCount = vertexCount;
    m_indices = i;
    m_indexCount = indexCount;
    return true;
}

bool CKindPane::ReservePatterns(uint32_t layer, uint32_t map, uint32_t count) {
    if (layer >= m_layerCount || map >= 3) return false;
    SPaneTextureMap& target = m_layers[layer].maps[map];
    auto* patterns = count != 0 ? static_cast<const STextureHandle**>(Carve(uint64_t{count} * sizeof(void*))) : nullptr;
    if (count != 0 && patterns == nullptr) return false;
    for (uint32_t k = 0; k < count; ++k) patterns[k] = nullptr;
    Give(target.patterns);
    target.patterns = patterns;
    target.patternCount = count;
    return true;
}

CPane* CreatePaneOfKind(SLayoutMemory* memory, uint8_t kind, const char* name, const char* userString,
                        int16_t width, int16_t height, bool external) {
    if (kind == 2) return nullptr;
    return CreateKindPane(memory, kind, name, userString, width, height, external);
}

CPane* CreateKindPane(SLayoutMemory* memory, uint8_t kind, const char* name, const char* userString,
                      int16_t width, int16_t height, bool external) {
    if (!memory || kind > 14) return nullptr;
    // The pane, its material layers, then copies of its name and user string in one block.
    const uint32_t layers = kind == 3 ? 10 : 1;
    constexpr uint64_t kPaneBytes = (sizeof(CKindPane) + 15) & ~uint64_t{15};
    const uint64_t layerBytes = layers * sizeof(SPaneMaterialLayer);
    const size_t nameBytes = name != nullptr ? std::strlen(name) + 1 : 0;
    const size_t userBytes = userString != nullptr ? std::strlen(userString) + 1 : 0;
    void* place = memory->AllocateAligned(kPaneBytes + layerBytes + nameBytes + userBytes, 16, kLayoutTag);
    if (!place) return nullptr;
    auto* bytes = static_cast<uint8_t*>(place);
    auto* layerStorage = reinterpret_cast<SPaneMaterialLayer*>(bytes + kPaneBytes);
    for (uint32_t l = 0; l < layers; ++l) new (&layerStorage[l]) SPaneMaterialLayer();
    char* nameCopy = nameBytes != 0 ? reinterpret_cast<char*>(bytes + kPaneBytes + layerBytes) : nullptr;
    char* userCopy = userBytes != 0 ? reinterpret_cast<char*>(bytes + kPaneBytes + layerBytes + nameBytes) : nullptr;
    if (nameCopy != nullptr) std::memcpy(nameCopy, name, nameBytes);
    if (userCopy != nullptr) std::memcpy(userCopy, userString, userBytes);
    auto* pane = new (place) CKindPane(memory, memory->Mode(), nameCopy, userCopy, kind, external, layerStorage, layers);
    pane->width = width;
    pane->height = height;
    pane->SetFlags(pane->Flags() | CPane::kConstructed);
    pane->IncrementRefCount();
    if (SubElementListMaker maker = kind_pane_detail::g_listMakers[kind]) pane->m_subElements = maker(*pane);
    return pane;
}

} // namespace jxgl::scl
