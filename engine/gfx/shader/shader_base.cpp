// The shader base (shader.h): initialisation over a package, the pass operations, and the
// destruction that gives every counted reference back once.

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/gfx/shader/params/shader_stage_binding.h"
#include "engine/gfx/shader/shader_texture_set.h"

#include <algorithm>
#include <cstring>

namespace jxgl {

namespace shader_base {

namespace w = shader_package_word;

/// The profile word of each stage (vertex, pixel, hull, domain, geometry, compute).
constexpr uint32_t kProfileWord[6] = {w::kVertexProfile, w::kPixelProfile,    w::kHullProfile,
                                      w::kDomainProfile, w::kGeometryProfile, w::kComputeProfile};

/// The text of a list record: at the byte offset its tenth word gives (0: none).
const char* ListText(const void* record) {
    if (record == nullptr) return nullptr;
    uint32_t offset;
    std::memcpy(&offset, static_cast<const uint8_t*>(record) + 36, 4);
    return offset == 0 ? nullptr : static_cast<const char*>(record) + offset;
}

} // namespace shader_base

CShader::CShader(std::string name) : m_name(std::move(name)) {
    m_refCount = 1;
    for (void*& slot : textureSlots) slot = kSlotNotSet;
    stageDesc.specialEntry = -1;
}

CShader::~CShader() {
    if (package != nullptr) {
        ReleaseStageBindings();
        package->Release();
        package = nullptr;
    }
    if (ownTable != nullptr && context != nullptr && context->currentShader == this) context->BindShader(nullptr);
    if (context != nullptr && context->currentShader == this) context->currentShader = nullptr;
    for (CShaderParameterTable*& table : extraTables) {
        if (table != nullptr) table->Release();
        table = nullptr;
    }
    if (textureSet != nullptr) textureSet->Release();
    textureSet = nullptr;
    if (context != nullptr) context->Release();
    context = nullptr;
    if (device != nullptr) device->Release();
    device = nullptr;
}

void CShader::DestroyToAllocator() {
    IMemoryAllocator* owner = allocator;
    if (owner == nullptr) {
        delete this;
        return;
    }
    this->~CShader();
    owner->Free(this);
}

bool CShader::CheckProfiles() const {
    uint32_t code[kStageCount];
    for (uint32_t s = 0; s < kStageCount; ++s) {
        code[s] = package->ProgramCount(s) != 0 ? package->Word(shader_base::kProfileWord[s]) : 0;
    }
    const auto oneOf = [](uint32_t c, std::initializer_list<uint32_t> allowed) {
        return std::find(allowed.begin(), allowed.end(), c) != allowed.end();
    };
    if (!oneOf(code[0], {0, 0x3A, 0x3B, 0x41})) return false;
    if (package->ProgramCount(2) != 0 && (!oneOf(code[1], {0x10041, 0x1003A, 0x1003B}) || code[2] != 0x20041)) return false;
    if (package->ProgramCount(3) != 0 && code[3] != 0x40041) return false;
    if (!oneOf(code[4], {0, 0x80041, 0x8003A, 0x8003B})) return false;
    if (!oneOf(code[5], {0, 0x100041, 0x10003A, 0x10003B})) return false;
    return code[0] != 0 || code[5] != 0;
}

void CShader::TakeKeyDefaults(uint8_t* techniqueStorage) {
    void* const values[6] = {&key1, &key2, &key3, &key4, &key5, &key6};
    static constexpr uint32_t kBytes[6] = {48, 4, 16, 8, 40, 4};
    for (uint32_t k = 1; k <= 6; ++k) {
        const uint32_t count = package->KeyCount(k);
        if (count == 0) continue;
        std::memcpy(values[k - 1], package->KeyEntry(k, 0), kBytes[k - 1]);
        keyPresence |= 1u << (2 * (k - 1));
        if (count >= 2) keyPresence |= 2u << (2 * (k - 1));
    }
    const uint32_t techniques = package->KeyCount(7);
    if (techniques != 0) {
        keyPresence |= 1u << 12;
        if (techniques >= 2) keyPresence |= 2u << 12;
    }
    const uint32_t blockSize = package->Word(shader_package_word::kTechniqueBlockSize);
    const uint8_t* first = package->TechniqueBlock(0);
    if (blockSize != 0 && techniqueStorage != nullptr && first != nullptr) {
        techniqueBlock = techniqueStorage;
        requestedTechniqueBlock = techniqueStorage + blockSize;
        std::memcpy(techniqueBlock, first, blockSize);
        std::memcpy(requestedTechniqueBlock, first, blockSize);
    }
}

bool CShader::Initialize(CGraphicsDevice* device_, IMemoryAllocator* allocator_, CShaderPackage* package_,
                         void* ownStorage, const ParameterDescriptor* ownDescriptor, uint32_t extraCount,
                         CShaderParameterTable* const* extras, CShaderStageBinding** const* stageArrays,
                         uint8_t* techniqueStorage, CShaderContext* context_) {
    if (device_ != nullptr) device_->AddRef();
    device = device_;
    allocator = allocator_;
    package = package_;
    if (package != nullptr) package->IncrementRefCount();
    if (context_ != nullptr) {
        context_->IncrementRefCount();
        context = context_;
    } else {
        context = GetShaderContext(device, allocator);
        if (context == nullptr) return false;
    }
    if (ownDescriptor != nullptr && ownStorage != nullptr) {
        auto* table = static_cast<CShaderParameterTable*>(ownStorage);
        if (!table->Init(ownDescriptor)) return false;
        ownTable = table;
    }
    if (extraCount > kExtraTables) return false;
    for (uint32_t k = 0; k < kExtraTables; ++k) {
        extraTables[k] = k < extraCount && extras != nullptr ? extras[k] : nullptr;
        if (extraTables[k] != nullptr) extraTables[k]->AddRef();
    }
    for (uint32_t s = 0; s < kStageCount; ++s) {
        stageBindings[s] = stageArrays != nullptr ? stageArrays[s] : nullptr;
        const uint32_t count = package != nullptr ? package->ProgramCount(s) : 0;
        if (count != 0 && stageBindings[s] == nullptr) return false;
        if (count != 0) std::fill(stageBindings[s], stageBindings[s] + count, nullptr);
    }
    if (package != nullptr && !CheckProfiles()) return false;
    for (uint32_t i = 0; i < kTextureSlots; ++i) {
        textureSlots[i] = kSlotNotSet;
        slotNames[i] = nullptr;
    }
    keyPresence = 0;
    techniqueBlock = requestedTechniqueBlock = nullptr;
    if (package != nullptr) {
        TakeKeyDefaults(techniqueStorage);
        variantRecord = package->FindVariantRecord(0, 0, 0, 0, 0, 0, 0);
        passBindingList = variantRecord != nullptr ? package->BindingList(variantRecord->bindingList) : nullptr;
        RebuildSlotNames();
    } else {
        firstShadowSlot = -1;
        usedSlotCount = kTextureSlots;
    }
    flags |= shader_state::kCreatePrograms | shader_state::kLookupVariant;
    std::fill(keyPositions, keyPositions + 7, 0u);
    currentPass = -1;
    stageDesc.entryCount = 0;
    stageDesc.stageCount = 0;
    stageDesc.specialEntry = -1;
    textureSet = nullptr;
    if (!OnInitialize()) return false;
    ResetStageBindingTable(bindingTable);
    ApplySamplerTable();
    flags |= shader_state::kBindSlotTable;
    return true;
}

// --- pass operations ---------------------------------------------------------------------------

bool CShader::Apply() {
    if (context == nullptr) return false;
    context->BindShader(this);
    context->SetMainLightKind(static_cast<uint32_t>(key1.values[0]));
    if (key1.values[3] != 0 && context->currentShadowMap != nullptr) flags |= shader_state::kShadowTextures;
    if (key1.values[1] != context->lightSetup[0] || key1.values[2] != context->lightSetup[1]) {
        context->lightSetup[0] = key1.values[1];
        context->lightSetup[1] = key1.values[2];
        context->RebuildLightSetup();
    }
    if (BindPassPrograms(0)) return true;
    if (context->tableSlots[2] == ownTable) context->SetTableSlot(2, nullptr);
    return false;
}

bool CShader::BeginPass(int32_t pass) {
    if (!BindPassPrograms(pass)) return false;
    currentPass = pass;
    SelectPassBindingList(pass);
    if (context->BoundBinding(5) != nullptr) {
        if (context->ComputePassFlag()) {
            OnComputePassContinued(pass);
            return true;
        }
        context->RecordComputePassFlag(true);
    } else if (context->ComputePassFlag()) {
        context->RecordComputePassFlag(false);
    }
    return true;
}

void CShader::EndPass() {
    if (context != nullptr && context->ComputePassFlag()) context->RecordComputePassFlag(false);
}

bool CShader::CommitParameters() {
    if (context == nullptr) return false;
    if ((flags & shader_state::kTechniquePending) != 0) ResolveVariant();
    CommitResources();
    if ((flags & shader_state::kCreatePrograms) != 0) BindPassPrograms(std::max(currentPass, 0));
    CShaderParameterTable* lighting = context->Table(kContextLighting);
    CShaderParameterTable* lightData = context->Table(kContextLightData);
    constexpr uint64_t kLightingRows = 0x3F8u;  // "litDir" .. "litOcc"
    constexpr uint64_t kLightDataRows = 0xFu;   // "DirLit" .. "HemiLit"
    if ((lighting->dirtyMask & kLightingRows) != 0 || (lightData->dirtyMask & kLightDataRows) != 0) {
        const int32_t counts[4] = {static_cast<int32_t>(key1.counts[0]), static_cast<int32_t>(key1.counts[1]),
                                   static_cast<int32_t>(key1.counts[2]), static_cast<int32_t>(key1.counts[3])};
        context->BuildLightConstants(counts);
        lighting->dirtyMask &= ~kLightingRows;
        lightData->dirtyMask &= ~kLightDataRows;
    }
    return context->CommitParameters();
}

void CShader::ReleaseBindings() {
    if (textureSet != nullptr) {
        textureSet->Release();
        textureSet = nullptr;
        flags |= shader_state::kStageTextures | shader_state::kStagesChanged | shader_state::kBindSlotTable;
    }
    if (context == nullptr) return;
    context->BindVertexProgram(context->BoundBinding(0));
    for (uint32_t s = 2; s < kStageCount; ++s) context->BindProgram(s, nullptr);
    context->BindPixelProgram(context->BoundBinding(1));
}

void CShader::ReleaseAsyncBindings(void* argument) {
    if (textureSet != nullptr) {
        textureSet->Release();
        textureSet = nullptr;
        flags |= shader_state::kStageTextures | shader_state::kStagesChanged | shader_state::kBindSlotTable;
    }
    if (context != nullptr) context->BindAsyncComputeProgram(argument, nullptr);
}

bool CShader::ApplyAsyncCompute(void* a, void* b, void* c) {
    if (!PrepareAsyncCompute(a, b, c) || context == nullptr) return false;
    context->BindShader(this);
    if (BindAsyncComputePass(a, 0)) return true;
    if (context->tableSlots[2] == ownTable) context->SetTableSlot(2, nullptr);
    return false;
}

bool CShader::BeginAsyncComputePass(void* argument, int32_t pass) {
    if (!BindAsyncComputePass(argument, pass)) return false;
    currentPass = pass;
    OnAsyncComputePass(argument, pass);
    return true;
}

void CShader::DiscardAsync(void* argument) {
    if ((flags & shader_state::kTechniquePending) != 0) ResolveVariant();
    if ((flags & shader_state::kCreatePrograms) != 0) BindAsyncComputePass(argument, currentPass);
    if (context != nullptr) context->DiscardParameters();
}

uint32_t CShader::GetPassCount() { return package != nullptr ? package->Word(shader_package_word::kPassCount) : 1; }

uint32_t CShader::GetPackageValue() {
    if ((flags & shader_state::kTechniquePending) != 0) ResolveVariant();
    return GetPassCount();
}

// --- names and lists ---------------------------------------------------------------------------------

const char* CShader::GetName() const { return package != nullptr ? package->Name() : m_name.c_str(); }

uint32_t CShader::CountListItems(const void* record) const {
    const char* text = shader_base::ListText(record);
    if (text == nullptr) return 0;
    const size_t length = std::strlen(text);
    const auto separators = static_cast<uint32_t>(std::count(text, text + length, ';'));
    return 1 + separators - (length != 0 && text[length - 1] == ';' ? 1u : 0u);
}

uint32_t CShader::GetListItem(char* buffer, uint32_t bufferSize, const void* record, uint32_t index) const {
    if (buffer != nullptr && bufferSize != 0) buffer[0] = 0;
    const char* text = shader_base::ListText(record);
    if (text == nullptr) return 0;
    for (uint32_t i = 0; i < index; ++i) {
        const char* end = std::strchr(text, ';');
        if (end == nullptr) return 0;
        text = end + 1;
    }
    if (*text == 0 && index != 0) return 0;
    const char* end = std::strchr(text, ';');
    const auto n = static_cast<uint32_t>(end != nullptr ? end - text : std::strlen(text));
    if (buffer != nullptr && n < bufferSize) {
        std::memcpy(buffer, text, n);
        buffer[n] = 0;
    }
    return n;
}

} // namespace jxgl
