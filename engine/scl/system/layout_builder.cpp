// The layout builder: screen-layout file chunks in their fixed order, staged, then assembled.
//
// Chunk order: 0 texture names, 1 panes, (2 curves before 0055), 3 groups, 4 definitions,
// 5 view settings, (6 frame events); from 0055 then 9 curves and 2 curve bindings; then
// 7 sub-elements and 8 sub-element curves. Staged objects hold a reference until assembly
// hands them to the layout; a failed build drops the layout (and with it what was added) and
// Reset drops what was still staged.

#include "engine/scl/system/layout_builder.h"

#include "engine/core/math/matrix_math.h"
#include "engine/file/stream/input_stream.h"
#include "engine/scl/base/allocator_handle.h"
#include "engine/scl/file/layout_file_records.h"
#include "engine/scl/file/layout_pane_records.h"
#include "engine/scl/math/layout_curve.h"
#include "engine/scl/model/animation/layout_animation_data.h"
#include "engine/scl/model/animation/pane_group.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "engine/scl/model/pane_kinds/pane_factory.h"
#include "engine/scl/system/screen_layout_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace jxgl::scl {

namespace layout_builder_detail {

constexpr uint32_t kBuilderV0028 = LayoutFileVersion("0028");
constexpr uint32_t kBuilderV0053 = LayoutFileVersion("0053");
constexpr uint32_t kBuilderV0055 = LayoutFileVersion("0055");
constexpr float kDegrees = 57.29578f;

struct SMapStaging {
    STextureMapEntry entry;
    SVector2 corners[4];
    bool hasPatterns = false;
    std::vector<uint16_t> patterns;
};

struct SPaneStaging {
    CPane* pane = nullptr;
    int16_t parent = -1;
    uint16_t childCapacity = 0;
    uint16_t bindingCapacity = 0;
    std::vector<SMapStaging> maps[10];
    std::u16string text;
};

struct SCurveStaging {
    CLayoutCurve* curve = nullptr;
    uint16_t pane = 0;
    int8_t channel = 0;
    uint8_t target = 0;
};

struct SGroupStaging {
    std::string name;
    std::vector<uint16_t> members;
};

struct SDefinitionStaging {
    std::string name;
    std::vector<uint16_t> targets;
    SAnimationRecord record;
    std::vector<SLayoutFrameEvent> events;
};

template <class T>
void Drop(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

std::string Text(const uint8_t* data, uint32_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const size_t end = text.find('\0');
    return end == std::string::npos ? text : text.substr(0, end);
}

} // namespace layout_builder_detail

using namespace layout_builder_detail;

struct CLayoutBuilder::SState {
    CGraphicsDevice* device = nullptr;
    CScreenLayoutSystem* system = nullptr;
    IMemoryAllocator* allocator = nullptr;
    IMemoryAllocator* builderHeap = nullptr;
    CAllocatorHandle* staging = nullptr;
    CLayoutFileReader reader;
    uint32_t version = 0;
    uint64_t fileSize = 0;

    std::vector<std::string> textureNames;
    std::vector<uint8_t> textureFlags;
    std::vector<SPaneStaging> panes;
    std::vector<SCurveStaging> oldCurves;
    std::vector<CLayoutCurve*> curves;
    std::vector<SGroupStaging> groups;
    std::vector<SDefinitionStaging> definitions;
    CLayout* layout = nullptr;
    bool growing = false;

    SState(IMemoryAllocator* heap, IMemoryAllocator* fallback) : reader(heap, fallback) {}

    const SLayoutFileHeader& Header() const { return reader.Header(); }
    const CLayoutChunkTables& Tables() const { return reader.Tables(); }
    // A required table record: present and not empty.
    const uint8_t* Required(uint32_t table, uint32_t index, uint32_t* size) const {
        const uint8_t* data = Tables().RecordData(table, static_cast<int32_t>(index), size);
        return data != nullptr && *size != 0 ? data : nullptr;
    }
    bool RequiredText(uint32_t table, uint32_t index, std::string* out) const {
        uint32_t size = 0;
        const uint8_t* data = Required(table, index, &size);
        if (data == nullptr) return false;
        *out = Text(data, size);
        return true;
    }
    bool RequiredU16s(uint32_t table, uint32_t index, std::vector<uint16_t>* out) const {
        uint32_t size = 0;
        const uint8_t* data = Required(table, index, &size);
        if (data == nullptr) return false;
        out->resize(size / 2);
        std::memcpy(out->data(), data, out->size() * 2);
        return true;
    }
    bool Next(uint32_t id) { return reader.NextChunk() && reader.Chunk().id == id; }
    // Record `index` of a fixed-record chunk, and its size.
    const uint8_t* FixedRecord(uint32_t index, uint32_t* size) const {
        const uint32_t recordSize = reader.FixedRecordSize();
        *size = recordSize;
        const uint64_t offset = uint64_t{index} * recordSize;
        const SLayoutChunkHeader& chunk = reader.Chunk();
        if (recordSize == 0 || offset + recordSize > chunk.recordAreaSize) return nullptr;
        return reader.Body() + offset;  // the record area opens the body
    }

    void DropStaged();
    bool ReadTextureNames();
    bool ReadPanes(int32_t creationFlag, uint8_t buildFlag);
    bool ReadPane(SPaneFactory& factory, uint64_t* offset);
    bool StageMaps(SPaneStaging& staging, uint32_t layer, const STextureMapRef& ref);
    CLayoutCurve* CurveFromRecord(const SCurveRecord& record);
    bool ReadOldCurves();
    bool ReadGroups();
    bool ReadDefinitions();
    bool ReadView();
    bool ReadFrameEvents();
    bool Assemble(uint32_t textures, uint32_t panes, uint32_t groups, uint32_t definitions);
    bool ReadCurves();
    bool ReadCurveBindings();
    bool ReadSubElements();
    bool ReadAndAssemble(uint32_t textures, uint32_t panes, uint32_t groups, uint32_t definitions,
                         int32_t creationFlag, uint8_t buildFlag);
    uint64_t EstimateLayoutSize() const;
};

CLayoutBuilder::CLayoutBuilder(CGraphicsDevice* device, CScreenLayoutSystem* system, IMemoryAllocator* allocator,
                               IMemoryAllocator* builderHeap, IMemoryAllocator* fallback)
    : m_state(std::make_unique<SState>(builderHeap, fallback)) {
    SState& s = *m_state;
    s.device = device;
    s.system = system;
    if (system != nullptr) system->IncrementRefCount();
    s.allocator = allocator;
    s.builderHeap = builderHeap;
    s.staging = CreateAllocatorHandle(allocator, builderHeap);
}

CLayoutBuilder::~CLayoutBuilder() {
    Reset();
    ReleaseAllocatorHandle(m_state->staging);
    Drop(m_state->system);
}

const SLayoutFileHeader& CLayoutBuilder::Header() const { return m_state->Header(); }

bool CLayoutBuilder::OpenFile(IInputStream* stream, uint64_t offset, uint64_t streamSize) {
    Reset();
    SState& s = *m_state;
    if (stream == nullptr || (offset != 0 && stream->Skip(offset) != offset)) return false;
    const uint64_t size = streamSize > offset ? streamSize - offset : 0;
    if (!s.reader.OpenFirstChunk(0, stream, size) || !IsSupportedLayoutVersion(s.reader.Header().version)) {
        s.reader.Reset();
        return false;
    }
    s.version = s.reader.Header().version;
    s.fileSize = size;
    return true;
}

void CLayoutBuilder::SState::DropStaged() {
    for (SPaneStaging& p : panes) Drop(p.pane);
    for (SCurveStaging& c : oldCurves) Drop(c.curve);
    for (CLayoutCurve*& c : curves) Drop(c);
    textureNames.clear();
    textureFlags.clear();
    panes.clear();
    oldCurves.clear();
    curves.clear();
    groups.clear();
    definitions.clear();
}

void CLayoutBuilder::Reset() {
    SState& s = *m_state;
    s.DropStaged();
    s.reader.Reset();
    s.version = 0;
    s.fileSize = 0;
    s.layout = nullptr;
}

// --- reading -------------------------------------------------------------------------------------

bool CLayoutBuilder::SState::ReadTextureNames() {
    if (reader.Chunk().id != 0) return false;
    const uint32_t count = reader.Chunk().recordCount;
    if (count > Header().textureNameCount) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        const uint8_t* bytes = FixedRecord(i, &size);
        STextureNameRecord record;
        std::string name;
        if (bytes == nullptr || !ReadTextureNameRecord(version, bytes, size, &record) ||
            !RequiredText(0, record.name, &name)) {
            return false;
        }
        textureNames.emplace_back(CutTextureExtension(name));
        textureFlags.push_back(static_cast<uint8_t>(record.flags & 1u));
    }
    return true;
}

bool CLayoutBuilder::SState::StageMaps(SPaneStaging& staging, uint32_t layer, const STextureMapRef& ref) {
    if (ref.list == kNoLayoutRecord || ref.count <= 0) return true;
    uint32_t size = 0;
    const uint8_t* list = Required(4, ref.list, &size);
    STextureMapEntry entries[3];
    uint32_t count = 0;
    if (list == nullptr || !ReadTextureMapList(version, list, size, entries, &count)) return false;
    const uint32_t used = std::min<uint32_t>(count, static_cast<uint32_t>(ref.count));
    for (uint32_t m = 0; m < used; ++m) {
        SMapStaging map;
        map.entry = entries[m];
        uint32_t coordinateBytes = 0;
        const uint8_t* coordinates = Required(5, map.entry.coordinates, &coordinateBytes);
        if (coordinates == nullptr || coordinateBytes > 32) return false;
        float uv[8] = {};
        std::memcpy(uv, coordinates, coordinateBytes);
        for (uint32_t c = 0; c < 4; ++c) map.corners[c] = {uv[2 * c], uv[2 * c + 1]};
        if (map.entry.patternList != kNoLayoutRecord) {
            if (!RequiredU16s(2, map.entry.patternList, &map.patterns)) return false;
            map.hasPatterns = true;
        }
        staging.maps[layer].push_back(std::move(map));
    }
    return true;
}

namespace layout_builder_detail {

// The blend block goes into a layer's colour record; pane flags 0x1 and 0x2 follow its bits.
void ApplyBlend(CKindPane& pane, uint32_t layer, const SBlendBlock& blend) {
    SPaneMaterialLayer* target = pane.Layer(layer);
    if (target == nullptr) return;
    std::memcpy(target->colour, &blend.blendCode, 4);
    target->colour[4] = blend.alphaTestComparison;
    target->colour[5] = blend.alphaTestReference;
    target->colour[6] = static_cast<uint8_t>(std::clamp(blend.alpha, 0.0f, 1.0f) * 255.0f);
    uint32_t flags = pane.Flags() & ~0x3u;
    pane.SetFlags(flags | (blend.flags & 0x3u));
}

void ApplyAdjustment(CKindPane& pane, uint32_t layer, const SPaneRecord& record, uint32_t offset) {
    if (SPaneMaterialLayer* target = pane.Layer(layer)) std::memcpy(target->material, record.bytes + offset, 16);
}

void ApplyHead(CPane& pane, const SPaneRecordHead& head) {
    pane.anchor = head.anchor;
    pane.parentAttachment = head.secondAnchor;
    pane.SetFlags(pane.Flags() & ~CPane::kWorldValid);
    if (const S_FLOAT_MATRIX44* local = pane.LocalMatrix()) {
        const S_FLOAT_VECTOR4& t = local->r[3];
        if (std::fabs(t.x - head.position[0]) > kLayoutTolerance || std::fabs(t.y - head.position[1]) > kLayoutTolerance ||
            std::fabs(t.z - head.position[2]) > kLayoutTolerance) {
            pane.SetTranslation(head.position[0], head.position[1], head.position[2]);
        }
    }
    const S_FLOAT_VECTOR4 q{head.rotation[0], head.rotation[1], head.rotation[2], head.rotation[3]};
    S_FLOAT_MATRIX44 m;
    MatrixFromQuaternion(&m, &q);
    S_FLOAT_VECTOR4 euler{};
    EulerFromMatrix(&euler, &m);
    const float degrees[3] = {euler.x * kDegrees, euler.y * kDegrees, euler.z * kDegrees};
    bool rotated = false;
    for (int i = 0; i < 3; ++i) rotated |= std::fabs(degrees[i] - pane.rotation[i]) > kLayoutTolerance;
    if (rotated) pane.SetRotation(degrees[0], degrees[1], degrees[2]);
    pane.width = static_cast<int16_t>(head.width);
    pane.height = static_cast<int16_t>(head.height);
    pane.SetScale(head.scale[0], head.scale[1]);
    pane.SetVisible((head.flags & 1u) != 0);
}

} // namespace layout_builder_detail

bool CLayoutBuilder::SState::ReadPane(SPaneFactory& factory, uint64_t* offset) {
    const SLayoutChunkHeader& chunk = reader.Chunk();
    if (*offset >= chunk.recordAreaSize) return false;
    const uint8_t* at = reader.Body() + *offset;
    const auto left = static_cast<uint32_t>(chunk.recordAreaSize - *offset);
    SPaneRecord record;
    if (!ReadPaneRecord(version, at, left, &record)) return false;  // short, or a kind no file stores
    const SPaneRecordHead head = record.Head();
    std::string name;
    std::string tag;
    if (!RequiredText(1, head.name, &name)) return false;
    const bool tagged = version >= kBuilderV0053 && head.tag != kNoLayoutRecord;
    if (tagged && !RequiredText(13, head.tag, &tag)) return false;

    SPaneStaging staging;
    staging.parent = head.parent;
    staging.childCapacity = head.childCapacity;
    staging.bindingCapacity = head.bindingCapacity;
    SPaneCreateParams params;
    params.size.width = static_cast<int16_t>(head.width);
    params.size.height = static_cast<int16_t>(head.height);
    const uint8_t kind = record.kind;
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> indices;
    if (kind == 2) {
        const uint32_t textFlags = record.At<uint32_t>(116);
        params.size.first = static_cast<uint8_t>(textFlags & 1u);
        params.size.second = static_cast<uint8_t>((textFlags >> 1) & 1u);
    }
    if (kind == 8) {
        // The geometry records, each read whole into a buffer of exactly its count's size; a
        // record that does not hold exactly what its count announces fails the build.
        const uint32_t vertexCount = record.At<uint32_t>(132);
        const uint32_t indexCount = record.At<uint32_t>(136);
        const struct {
            uint16_t table, index;
            uint64_t bytes;
            std::vector<uint8_t>* into;
        } parts[2] = {{11, record.At<uint16_t>(128), uint64_t{vertexCount} * 40, &vertices},
                      {12, record.At<uint16_t>(130), uint64_t{indexCount} * 4, &indices}};
        for (const auto& part : parts) {
            if (part.bytes == 0) continue;
            uint32_t size = 0;
            const uint8_t* data = Tables().RecordData(part.table, part.index, &size);
            if (data == nullptr || size != part.bytes) return false;
            part.into->assign(part.bytes, 0);
            std::memcpy(part.into->data(), data, size);
        }
        params.shape = {vertices.data(), static_cast<int32_t>(vertexCount), indices.data(), static_cast<int32_t>(indexCount)};
    }
    CPane* pane = factory.CreatePane(kind, name.c_str(), tagged ? tag.c_str() : nullptr, params, growing);
    if (pane == nullptr) return false;
    staging.pane = pane;
    panes.push_back(std::move(staging));
    SPaneStaging& staged = panes.back();
    ApplyHead(*pane, head);

    auto* kindPane = static_cast<CKindPane*>(pane);
    const auto mapRef = [&](uint32_t layer, uint32_t at, bool scale) {
        const STextureMapRef ref = record.MapRef(at);
        if (scale) {
            if (SPaneMaterialLayer* target = kindPane->Layer(layer)) {
                target->scale[0] = ref.scale[0];
                target->scale[1] = ref.scale[1];
            }
        }
        return StageMaps(staged, layer, ref);
    };
    const auto corners = [&](uint32_t at) {
        for (int32_t c = 0; c < 4; ++c) pane->SetVertexColor(c, record.At<uint32_t>(at + 4 * c));
    };
    uint32_t* parameters = kindPane->Parameters();
    switch (kind) {
    case 0:
    case 14: ApplyBlend(*kindPane, 0, record.Blend(64)); break;
    case 1:
    case 10:
        corners(64);
        ApplyBlend(*kindPane, 0, record.Blend(80));
        if (!mapRef(0, 104, kind == 1)) return false;
        ApplyAdjustment(*kindPane, 0, record, 116);
        if (kind == 10) {
            const uint32_t fields[4] = {3, 4, 5, 1};
            for (uint32_t i = 0; i < 4; ++i) parameters[fields[i]] = record.At<uint32_t>(144 + 4 * i);
        }
        break;
    case 2: {
        ApplyBlend(*kindPane, 0, record.Blend(64));
        ApplyAdjustment(*kindPane, 0, record, 88);
        SPaneTextData& text = kindPane->Text();
        std::memcpy(text.attributes, record.bytes + 116, sizeof text.attributes);
        text.marked = 1;
        const uint16_t textRecord = record.At<uint16_t>(116 + 32);
        if (textRecord != kNoLayoutRecord) {
            uint32_t size = 0;
            const uint8_t* data = Required(6, textRecord, &size);
            if (data == nullptr) return false;
            staged.text.assign(size / 2, u'\0');
            std::memcpy(staged.text.data(), data, staged.text.size() * 2);
            staged.text.resize(std::char_traits<char16_t>::length(staged.text.c_str()));
        }
        if (SPaneMaterialLayer* layer = kindPane->Layer(0)) {
            layer->maps[0].corners[0] = {0, 0};
            layer->maps[0].corners[1] = {1, 0};
            layer->maps[0].corners[2] = {0, 1};
            layer->maps[0].corners[3] = {1, 1};
        }
        for (int32_t c = 0; c < 4; ++c) pane->SetVertexColor(c, 0xFFFFFFFFu);
        break;
    }
    case 3:
        corners(64);
        for (uint32_t i = 0; i < 10; ++i) ApplyBlend(*kindPane, i, record.Blend(80 + 24 * i));
        for (uint32_t i = 1; i < 10; ++i) {
            if (!mapRef(i, 320 + 12 * (i - 1), true)) return false;
            ApplyAdjustment(*kindPane, i, record, 428 + 28 * (i - 1));
        }
        for (uint32_t i = 0; i < 4; ++i) kindPane->FrameValues()[i] = record.At<uint32_t>(680 + 4 * i);
        kindPane->frameMode = record.At<int32_t>(696);
        break;
    case 6:
        parameters[0] = record.At<uint32_t>(64);
        parameters[1] = record.At<uint32_t>(68);
        parameters[2] = record.bytes[72];
        ApplyBlend(*kindPane, 0, record.Blend(104));
        break;
    case 7:
        ApplyBlend(*kindPane, 0, record.Blend(64));
        if (!mapRef(0, 88, false)) return false;
        parameters[0] = record.At<uint16_t>(100);
        parameters[1] = record.At<uint16_t>(102);
        break;
    case 8:
        ApplyBlend(*kindPane, 0, record.Blend(64));
        if (!mapRef(0, 88, false)) return false;
        ApplyAdjustment(*kindPane, 0, record, 100);
        kindPane->thirdCapacity = record.At<uint16_t>(140);
        if (!kindPane->SetGeometry(vertices.data(), record.At<uint32_t>(132), indices.data(), record.At<uint32_t>(136))) {
            return false;
        }
        break;
    case 11:
        for (uint32_t i = 0; i < 4; ++i) parameters[i] = record.At<uint32_t>(64 + 4 * i);
        break;
    case 12:
        for (uint32_t i = 0; i < 2; ++i) parameters[i] = record.At<uint32_t>(64 + 4 * i);
        break;
    case 13: {
        const uint32_t fields[5] = {8, 9, 10, 12, 11};
        for (uint32_t i = 0; i < 5; ++i) parameters[fields[i]] = record.At<uint32_t>(64 + 4 * i);
        break;
    }
    default: break;  // kind 4: the head only
    }
    for (uint32_t layer = 0; layer < kindPane->LayerCount(); ++layer) {
        kindPane->Layer(layer)->mapCount = static_cast<uint32_t>(staged.maps[layer].size());
    }
    *offset += record.fileSize;
    return true;
}

bool CLayoutBuilder::SState::ReadPanes(int32_t creationFlag, uint8_t buildFlag) {
    if (!Next(1)) return false;
    const uint32_t count = reader.Chunk().recordCount;
    if (count > Header().paneCount) return false;
    SPaneFactory factory;
    factory.Init(device, &layout->Memory(), nullptr, creationFlag);
    factory.directText = buildFlag;
    uint64_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadPane(factory, &offset)) return false;
    }
    return true;
}

CLayoutCurve* CLayoutBuilder::SState::CurveFromRecord(const SCurveRecord& record) {
    CLayoutCurve* curve = CreateCurve(&layout->Memory(), growing);
    if (curve == nullptr) return nullptr;
    uint32_t size = 0;
    const uint8_t* keys = Tables().RecordData(3, record.keys, &size);
    if (keys == nullptr) return curve;  // no such record: no keys and a new curve's values
    const uint32_t count = size / kCurveKeyFileBytes;
    curve->ReserveKeys(staging, count);
    float endFrame = 0.0f;
    for (uint32_t k = 0; k < count; ++k) {
        const SLayoutCurveKey key = ReadCurveKey(keys, k);
        if (!curve->AddKey(key)) {
            curve->Release();
            return nullptr;
        }
        endFrame = std::max(0.0f, key.frame);
    }
    curve->SetRange(endFrame, static_cast<float>(record.defaultValue), static_cast<float>(record.minimum),
                    static_cast<float>(record.maximum));
    return curve;
}

bool CLayoutBuilder::SState::ReadOldCurves() {
    if (!Next(2)) return false;
    const uint32_t count = reader.Chunk().recordCount;
    if (count > Header().chunk2RecordCount) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        const uint8_t* bytes = FixedRecord(i, &size);
        SCurveBindingRecord record;
        if (bytes == nullptr || !ReadCurveBindingRecord(version, bytes, size, &record)) return false;
        SCurveStaging staged{CurveFromRecord(record.curve), record.pane, record.channel,
                             version >= kBuilderV0028 ? record.target : uint8_t{0}};
        if (staged.curve == nullptr) return false;
        oldCurves.push_back(staged);
    }
    return true;
}

bool CLayoutBuilder::SState::ReadGroups() {
    if (!Next(3)) return false;
    const uint32_t count = reader.Chunk().recordCount;
    if (count > Header().groupCount) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        const uint8_t* bytes = FixedRecord(i, &size);
        SPaneGroupRecord record;
        SGroupStaging group;
        if (bytes == nullptr || !ReadPaneGroupRecord(version, bytes, size, &record) ||
            !RequiredText(7, record.name, &group.name) || !RequiredU16s(8, record.members, &group.members) ||
            group.members.empty()) {
            return false;
        }
        groups.push_back(std::move(group));
    }
    return true;
}

bool CLayoutBuilder::SState::ReadDefinitions() {
    if (!Next(4)) return false;
    const uint32_t count = reader.Chunk().recordCount;
    if (count > Header().animationCount) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        const uint8_t* bytes = FixedRecord(i, &size);
        SDefinitionStaging definition;
        if (bytes == nullptr || !ReadAnimationRecord(version, bytes, size, &definition.record) ||
            !RequiredText(9, definition.record.name, &definition.name)) {
            return false;
        }
        if (definition.record.targets != 0xFFFF && !RequiredU16s(10, definition.record.targets, &definition.targets)) {
            return false;
        }
        definitions.push_back(std::move(definition));
    }
    return true;
}

bool CLayoutBuilder::SState::ReadView() {
    if (!Next(5)) return false;
    uint32_t size = 0;
    const uint8_t* bytes = FixedRecord(0, &size);
    SViewSettingsRecord view;
    if (bytes == nullptr || !ReadViewSettingsRecord(version, bytes, size, &view)) return true;  // settings stay 0
    layout->SetPanesEnabled((view.flags & 1u) != 0 ? 0u : 1u);
    layout->SetScreenSize(view.screenWidth, view.screenHeight);
    std::memcpy(layout->view.viewPoint, view.point, sizeof view.point);
    std::memcpy(layout->view.viewTarget, view.target, sizeof view.target);
    std::memcpy(layout->view.viewParameters, view.parameters, sizeof view.parameters);
    layout->view.viewValues[0] = view.value0;
    layout->view.viewValues[1] = view.value1;
    layout->view.viewValues[2] = view.value2;
    layout->view.viewByte = static_cast<uint8_t>((view.flags >> 2) & 1u);
    if (version >= LayoutFileVersion("0025")) {
        const uint32_t flags = layout->LayoutFlags() & ~CLayout::kSortByDepth;
        layout->SetLayoutFlags(flags | ((view.flags & 2u) != 0 ? CLayout::kSortByDepth : 0u));
    }
    return true;
}

bool CLayoutBuilder::SState::ReadFrameEvents() {
    if (Header().frameEventCount == 0) return true;
    if (!Next(6)) return false;
    const uint32_t count = reader.Chunk().recordCount;
    if (count > Header().frameEventCount) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        const uint8_t* bytes = FixedRecord(i, &size);
        SFrameEventRecord record;
        if (bytes == nullptr || !ReadFrameEventRecord(version, bytes, size, &record)) return false;
        if (record.animation >= definitions.size()) continue;  // dropped silently
        SLayoutFrameEvent event;
        event.frameOffset = record.frameOffset;
        std::memcpy(event.payload, record.payload, sizeof event.payload);
        event.value = record.value;
        event.code = record.code;
        definitions[record.animation].events.push_back(event);
    }
    return true;
}

namespace layout_builder_detail {

// Whether following the staged parents from `start` comes back to a pane already seen.
bool InParentCycle(const std::vector<SPaneStaging>& panes, size_t start) {
    size_t current = start;
    for (size_t steps = 0; steps <= panes.size(); ++steps) {
        const int16_t parent = panes[current].parent;
        if (parent < 0 || static_cast<size_t>(parent) >= panes.size()) return false;
        current = static_cast<size_t>(parent);
        if (current == start) return true;
    }
    return true;
}

} // namespace layout_builder_detail

bool CLayoutBuilder::SState::Assemble(uint32_t textures, uint32_t paneCapacity, uint32_t groupCapacity,
                                      uint32_t definitionCapacity) {
    const auto atLeast = [](uint32_t a, size_t b) { return std::max<uint32_t>(a, static_cast<uint32_t>(b)); };
    if (!layout->SetCapacities(staging, atLeast(textures, textureNames.size()), atLeast(paneCapacity, panes.size()),
                               atLeast(groupCapacity, groups.size()), atLeast(definitionCapacity, definitions.size()))) {
        return false;
    }
    // Texture names in file order, so an entry's index is the file's texture index.
    std::vector<const STextureHandle*> handles(textureNames.size(), nullptr);
    for (size_t t = 0; t < textureNames.size(); ++t) {
        STextureRegionRecord region;
        region.bytes[0] = textureFlags[t];
        STextureHandle* handle = layout->BindTexture(textureNames[t].c_str(), STextureSource{}, &region, false);
        // A repeated name maps to the entry its first occurrence made.
        if (handle == nullptr) handle = layout->FindTextureHandle(textureNames[t].c_str());
        if (handle == nullptr) return false;
        handles[t] = handle;
    }
    const auto textureOf = [&](uint16_t index) -> const STextureHandle* {
        return index < handles.size() ? handles[index] : nullptr;
    };
    for (SPaneStaging& staged : panes) {
        auto* pane = static_cast<CKindPane*>(staged.pane);
        pane->ReserveCapacity(staged.childCapacity, staged.bindingCapacity, staging);
        if (!staged.text.empty() && !pane->SetText(staged.text.data(), static_cast<uint32_t>(staged.text.size()))) {
            return false;
        }
        for (uint32_t layer = 0; layer < pane->LayerCount(); ++layer) {
            const std::vector<SMapStaging>& maps = staged.maps[layer];
            for (uint32_t m = 0; m < maps.size() && m < 3; ++m) {
                SPaneTextureMap& map = pane->Layer(layer)->maps[m];
                std::memcpy(map.modes, maps[m].entry.modes, sizeof map.modes);
                std::memcpy(map.values, maps[m].entry.values, sizeof map.values);
                map.texture = textureOf(maps[m].entry.texture);
                std::copy(std::begin(maps[m].corners), std::end(maps[m].corners), map.corners);
                if (maps[m].hasPatterns) {
                    if (!pane->ReservePatterns(layer, m, static_cast<uint32_t>(maps[m].patterns.size()))) return false;
                    for (size_t k = 0; k < maps[m].patterns.size(); ++k) map.patterns[k] = textureOf(maps[m].patterns[k]);
                }
            }
        }
        if (pane->Kind() == 2) pane->SetUpTextEffects();
        if (!layout->AddPane(pane)) return false;
        Drop(staged.pane);  // the layout holds its own
    }
    // Parent links; a pane that is its own parent or in a parent cycle fails the build.
    for (size_t i = 0; i < panes.size(); ++i) {
        const int16_t parent = panes[i].parent;
        if (parent < 0 || static_cast<size_t>(parent) >= panes.size()) continue;
        if (InParentCycle(panes, i)) return false;
        CPane* child = layout->Panes().At(i);
        CPane* parentPane = layout->Panes().At(static_cast<uint64_t>(parent));
        if (!CPane::AttachChild(parentPane, child, false)) return false;
    }
    for (SCurveStaging& staged : oldCurves) {
        if (staged.pane >= layout->PaneCount()) return false;
        layout->Panes().At(staged.pane)->BindAnimationCurve(staged.channel, staged.curve, false, staged.target);
        Drop(staged.curve);
    }
    oldCurves.clear();
    for (size_t g = 0; g < groups.size(); ++g) {
        CPaneGroup* group = CreatePaneGroup(&layout->Memory(), layout, growing);
        if (group == nullptr) return false;
        group->ReserveMembers(staging, static_cast<uint32_t>(groups[g].members.size()));
        group->SetName(groups[g].name.c_str());
        for (uint16_t member : groups[g].members) {
            if (member < layout->PaneCount()) group->AddMember(layout->Panes().At(member));
        }
        if (!layout->AddPaneGroup(group)) {  // the layout adopts the creation reference
            group->Release();
            return false;
        }
    }
    for (SDefinitionStaging& staged : definitions) {
        CLayoutAnimationData* data = CreateAnimationData(&layout->Memory(), layout, growing);
        if (data == nullptr) return false;
        data->Reserve(staging, static_cast<uint32_t>(staged.targets.size()), static_cast<uint32_t>(staged.events.size()));
        data->SetName(staged.name.c_str());
        const SAnimationRecord& r = staged.record;
        data->startFrame = r.startFrame;
        data->endFrame = r.endFrame;
        data->animationCode = r.code;
        data->firstSubElement = r.firstSubElement;
        data->lastSubElement = r.lastSubElement;
        data->flags = (data->flags & ~0xFFFu) | AnimationDefinitionFlags(r.recordFlags);
        data->channelWord = AnimationDefinitionChannels(r.recordFlags);
        for (uint16_t target : staged.targets) {
            if (target < layout->PaneGroupCount()) data->AddTarget(layout->PaneGroup(target));
        }
        for (const SLayoutFrameEvent& event : staged.events) data->AddFrameEvent(event);
        if (!layout->AddAnimationData(data)) {
            data->Release();
            return false;
        }
    }
    return true;
}

bool CLayoutBuilder::SState::ReadCurves() {
    if (!Next(9)) return false;
    const uint32_t count = reader.Chunk().recordCount;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        const uint8_t* bytes = FixedRecord(i, &size);
        SCurveRecord record;
        if (bytes == nullptr || !ReadCurveRecord(version, bytes, size, &record)) return false;
        CLayoutCurve* curve = CurveFromRecord(record);
        if (curve == nullptr) return false;
        curves.push_back(curve);
    }
    return true;
}

bool CLayoutBuilder::SState::ReadCurveBindings() {
    if (!Next(2)) return false;
    const uint32_t count = reader.Chunk().recordCount;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        const uint8_t* bytes = FixedRecord(i, &size);
        SCurveBindingRecord record;
        if (bytes == nullptr || !ReadCurveBindingRecord(version, bytes, size, &record)) return false;
        if (record.curveIndex >= curves.size() || record.pane >= layout->PaneCount()) return false;
        layout->Panes().At(record.pane)->BindAnimationCurve(record.channel, curves[record.curveIndex], false,
                                                            record.target);
    }
    return true;
}

bool CLayoutBuilder::SState::ReadSubElements() {
    // Each chunk 7 record whose pane keeps a sub-element list adds an element there and takes
    // the next attachment index; records of other panes are skipped and take none.
    struct SAttachment {
        ILayoutSubElements* list;
        int32_t index;
    };
    std::vector<SAttachment> attachments;
    attachments.reserve(32);
    if (Header().attachmentCount != 0) {
        if (!Next(7)) return false;
        for (uint32_t i = 0; i < reader.Chunk().recordCount; ++i) {
            uint32_t size = 0;
            const uint8_t* bytes = FixedRecord(i, &size);
            SSubElementRecord record;
            if (bytes == nullptr || !ReadSubElementRecord(version, bytes, size, &record)) return false;
            if (record.pane >= layout->PaneCount()) continue;
            ILayoutSubElements* list = layout->Panes().At(record.pane)->SubElements();
            if (list == nullptr) continue;
            const float position[4] = {record.position[0], record.position[1], record.position[2], 1.0f};
            if (!list->AddElement(record.kind, position, record.pair, record.value)) return false;
            attachments.push_back({list, list->Count() - 1});
        }
    }
    if (Header().chunk8RecordCount != 0) {
        if (!Next(8)) return false;
        for (uint32_t i = 0; i < reader.Chunk().recordCount; ++i) {
            uint32_t size = 0;
            const uint8_t* bytes = FixedRecord(i, &size);
            SSubElementCurveRecord record;
            if (bytes == nullptr || !ReadSubElementCurveRecord(version, bytes, size, &record)) return false;
            if (record.attachment >= attachments.size()) return false;
            CLayoutCurve* curve = nullptr;
            if (version < kBuilderV0055) {
                curve = CurveFromRecord(record.curve);   // the builder's reference
                if (curve == nullptr) return false;
            } else {
                if (record.curveIndex >= curves.size()) return false;
                curve = curves[record.curveIndex];
                curve->IncrementRefCount();
            }
            const SAttachment& attachment = attachments[record.attachment];
            attachment.list->Select(attachment.index);
            attachment.list->BindElementCurve(record.channel, curve);
            curve->Release();
        }
    }
    return true;
}

bool CLayoutBuilder::SState::ReadAndAssemble(uint32_t textures, uint32_t paneCapacity, uint32_t groupCapacity,
                                             uint32_t definitionCapacity, int32_t creationFlag, uint8_t buildFlag) {
    growing = (layout->LayoutFlags() & CLayout::kGrowingArrays) != 0;
    if (!ReadTextureNames() || !ReadPanes(creationFlag, buildFlag)) return false;
    if (version < kBuilderV0055 && !ReadOldCurves()) return false;
    if (!ReadGroups() || !ReadDefinitions() || !ReadView() || !ReadFrameEvents()) return false;
    if (!Assemble(textures, paneCapacity, groupCapacity, definitionCapacity)) return false;
    if (version >= kBuilderV0055) {
        if (Header().curveCount != 0 && !ReadCurves()) return false;
        if (Header().chunk2RecordCount != 0 && !ReadCurveBindings()) return false;
    }
    return ReadSubElements();
}

uint64_t CLayoutBuilder::SState::EstimateLayoutSize() const {
    const SLayoutFileHeader& h = Header();
    const auto rounded = [](uint64_t bytes) { return (bytes + 15) & ~uint64_t{15}; };
    const uint64_t pane = rounded(sizeof(CKindPane) + sizeof(SPaneMaterialLayer) + 21);
    const uint64_t paneOfKind3 = rounded(sizeof(CKindPane) + 10 * sizeof(SPaneMaterialLayer) + 21);
    const uint64_t panes = uint64_t{h.kindCount0} + h.kindCount1 + h.kindCount2 + h.kindCount4 + h.kindCount6 +
                           h.kindCount7 + h.kindCount8 + h.kindCount10 + h.kindCount11 + h.kindCount12;
    uint64_t estimate = panes * pane + uint64_t{h.kindCount3} * paneOfKind3 +
                        (uint64_t{h.chunk8RecordCount} + h.chunk2RecordCount) * rounded(sizeof(CLayoutCurve)) +
                        uint64_t{h.groupCount} * rounded(sizeof(CPaneGroup)) +
                        uint64_t{h.animationCount} * (rounded(sizeof(CLayoutAnimationData)) + 144) + 256;
    // Counts come from the file: a file cannot describe more than a few times its own size.
    const uint64_t bound = 64 * fileSize + 4096;
    return estimate < bound ? estimate : bound;
}

CLayout* CLayoutBuilder::Build(uint32_t textures, uint32_t panes, uint32_t groups, uint32_t definitions,
                               int32_t creationFlag, uint8_t buildFlag) {
    SState& s = *m_state;
    if (s.version == 0 || s.allocator == nullptr || s.staging == nullptr) return nullptr;
    CLayout* layout = CLayout::Allocate(s.allocator, s.device, s.system, creationFlag, s.EstimateLayoutSize(),
                                        false);
    if (layout == nullptr) return nullptr;
    s.layout = layout;
    if (!s.ReadAndAssemble(textures, panes, groups, definitions, creationFlag, buildFlag)) {
        s.DropStaged();
        s.layout = nullptr;
        layout->Release();
        return nullptr;
    }
    s.DropStaged();
    s.layout = nullptr;
    layout->ApplyFrameToAllPanes(0.0f);
    return layout;
}

} // namespace jxgl::scl
