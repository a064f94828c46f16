// The layout instance (layout_instance.h).

#include "game/ui/layout/layout_instance.h"

#include "engine/file/game/game_services.h"
#include "engine/scl/model/animation/layout_animation.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane/pane.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "engine/scl/system/screen_layout_system.h"
#include "game/shared/message_tags.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/layout/screen_layout_manager.h"
#include "game/ui/layout/ui_memory.h"
#include "game/ui/layout/ui_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using jxgl::scl::CLayout;
using jxgl::scl::CLayoutAnimation;
using jxgl::scl::CPane;

namespace layout_instance {

/// Longest text a pane takes, terminator included.
constexpr uint32_t kTextBytes = 1024;
constexpr uint32_t kTextUnits = 1024;

/// Copies at most kTextBytes - 1 bytes of `source` into `out`, never ending inside a UTF-8
/// character.
void CopyWholeCharacters(char* out, const char* source) {
    size_t length = strnlen(source, kTextBytes - 1);
    if (length == kTextBytes - 1) {
        while (length > 0 && (static_cast<unsigned char>(source[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(out, source, length);
    out[length] = '\0';
}

/// The message markup passes in order (full-width formatting, colour tags, icon tags, size
/// tags, the closing pass), each from one buffer into the other. A pass that refuses its input
/// (too long, an unclosed tag) hands the input on unchanged, cut to the buffer, so no text is
/// lost to a bad tag.
void ExpandMessageMarkup(char* out, const char* text, uint8_t tagFlag, uint8_t tagMode) {
    char a[kTextBytes], b[kTextBytes];
    const int32_t language = GameServices().language;
    if (!ToFullWidth(a, text, tagFlag != 0, tagMode != 0, language)) CopyWholeCharacters(a, text);
    if (!ConvertColourTags(b, a)) CopyWholeCharacters(b, a);
    if (!ConvertCodeTags(a, b)) CopyWholeCharacters(a, b);
    if (!ConvertMarkTags(b, a)) CopyWholeCharacters(b, a);
    if (!ConvertAtTags(out, b)) CopyWholeCharacters(out, b);
}

/// UTF-8 to UTF-16 (malformed bytes become U+FFFD), at most `capacity - 1` units, terminated.
uint32_t Utf8ToUtf16(const char* text, char16_t* out, uint32_t capacity) {
    uint32_t length = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0 && length + 2 < capacity) {
        uint32_t code = 0xFFFD;
        uint32_t extra = 0;
        if (*p < 0x80) {
            code = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            code = *p & 0x1F, extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            code = *p & 0x0F, extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            code = *p & 0x07, extra = 3;
        }
        ++p;
        for (uint32_t i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                code = 0xFFFD;
                break;
            }
            code = (code << 6) | (*p & 0x3F);
        }
        if (code >= 0x10000 && code <= 0x10FFFF) {
            code -= 0x10000;
            out[length++] = static_cast<char16_t>(0xD800 + (code >> 10));
            out[length++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out[length++] = static_cast<char16_t>(code > 0xFFFF ? 0xFFFD : code);
        }
    }
    out[length] = 0;
    return length;
}

} // namespace layout_instance

CUILayoutInstance::~CUILayoutInstance() { Unbind(); }

uint32_t CUILayoutInstance::RegistryPaneCount() const {
    if (m_layoutId < 0 || m_layoutId >= static_cast<int32_t>(kLayoutIdCount)) return 0;
    return GetLayoutRegistryEntry(static_cast<uint32_t>(m_layoutId)).panes.count;
}

bool CUILayoutInstance::Bind(uint32_t extraTextureSlots, uint32_t extraPanes) {
    if (m_bound) return true;
    if (m_layoutId < 0 || m_layoutId >= static_cast<int32_t>(kLayoutIdCount)) return true;
    const auto id = static_cast<uint32_t>(m_layoutId);
    SLayoutManagerEntry* entry = m_manager != nullptr ? m_manager->Entry(id) : nullptr;
    if (entry == nullptr) {
        m_errorBits |= kLayoutErrorNotLoaded;
        return false;
    }
    if (entry->WaitsForFile()) return false;  // not an error: its file is on its way
    if ((entry->state & kLayoutEntryLoading) != 0) m_manager->CompleteLoad(id);
    if (entry->pool == nullptr || (entry->state & kLayoutEntryLoaded) == 0) {
        m_errorBits |= kLayoutErrorNotLoaded;
        return false;
    }
    CLayout* layout = m_manager->TakeLayoutObject(id);
    if (layout == nullptr) return false;
    m_layout = layout;
    m_localizedTextures = entry->localizedTextures;
    const SLayoutRegistryEntry& registry = GetLayoutRegistryEntry(id);

    bool ok = true;
    if (!m_paneControls.Prepare(layout)) {
        m_errorBits |= kLayoutErrorControlBlock;
        ok = false;
    }
    if (ok && extraTextureSlots > 0) {
        // Layout objects are built with the room their layout asks for; more is reserved only
        // when the owner's run-time textures would fill the tables.
        const uint64_t capacity = layout->Textures().Capacity();
        if (layout->Textures().Count() + uint64_t{extraTextureSlots} >= capacity) {
            layout->Textures().Reserve(capacity + extraTextureSlots);
            layout->TextureHandles().Reserve(layout->TextureHandles().Capacity() + extraTextureSlots);
        }
    }
    if (ok && extraPanes > 0) {
        // The additional pane table is made only when the pane list has to grow for the
        // owner's panes; a list with room takes them without one.
        const uint64_t capacity = layout->Panes().Capacity();
        if (layout->Panes().Count() + uint64_t{extraPanes} >= capacity) {
            layout->Panes().Reserve(capacity + extraPanes);
            m_additional = static_cast<CPane**>(UIAllocate(uint64_t{extraPanes} * sizeof(CPane*)));
            if (m_additional == nullptr) {
                m_errorBits |= kLayoutErrorPaneTable;
                ok = false;
            } else {
                m_additionalCapacity = extraPanes;
            }
        }
    }
    if (ok && registry.animations.count > 0) {
        m_animations = static_cast<CLayoutAnimation**>(
            UIAllocate(uint64_t{std::max(registry.animations.count, 1u)} * sizeof(CLayoutAnimation*)));
        if (m_animations == nullptr) {
            m_errorBits |= kLayoutErrorAnimationTable;
            ok = false;
        } else {
            m_animationCount = registry.animations.count;
            for (uint32_t i = 0; i < m_animationCount; ++i) {
                // Unbind takes this table's players out of the layout again, so binds of a
                // pooled object do not grow its animation list.
                const char* name = registry.animations.Name(i);
                m_animations[i] = layout->CreateAnimation(name != nullptr ? name : "unknown");
            }
        }
    }
    if (ok && registry.panes.count > 0) {
        m_panes = static_cast<CPane**>(UIAllocate(uint64_t{registry.panes.count} * sizeof(CPane*)));
        m_paneRecords = static_cast<uint32_t*>(UIAllocate(uint64_t{registry.panes.count} * 5 * sizeof(uint32_t)));
        if (m_panes == nullptr || m_paneRecords == nullptr) {
            m_errorBits |= kLayoutErrorPaneTable;
            ok = false;
        } else {
            m_paneCount = registry.panes.count;
            for (uint32_t i = 0; i < m_paneCount; ++i) m_panes[i] = layout->FindPaneByName(registry.panes.Name(i));
        }
    }
    if (!ok) {
        // Nothing of a failed bind stays: its tables go and its layout object returns to the
        // pool, so the next owner finds it free.
        FreeTables();
        m_manager->ReturnLayoutObject(id, layout, false);
        m_layout = nullptr;
        m_localizedTextures = nullptr;
        return false;
    }
    m_manager->AddToGroup(this, m_group);
    AdjustTextForLanguage();
    m_bound = true;
    return true;
}

void CUILayoutInstance::FreeTables() {
    m_paneControls.Reset();
    for (uint32_t i = 0; i < m_animationCount; ++i) {
        if (m_animations[i] != nullptr) m_animations[i]->Release();
    }
    UIFree(m_animations);
    m_animations = nullptr;
    m_animationCount = 0;
    UIFree(m_panes);
    m_panes = nullptr;
    m_paneCount = 0;
    UIFree(m_paneRecords);
    m_paneRecords = nullptr;
    UIFree(m_additional);
    m_additional = nullptr;
    m_additionalCapacity = 0;
    m_additionalCount = 0;
}

void CUILayoutInstance::Unbind() {
    if (m_bound && m_manager != nullptr) m_manager->RemoveFromGroup(this, m_group);
    m_bound = false;
    // Players the layout's animation list also holds are set aside before the table lets go
    // of them, then taken out of the list: the pooled object's next user makes its own.
    CLayoutAnimation** aside = nullptr;
    uint32_t asideCount = 0;
    if (m_layout != nullptr && m_animationCount > 0) {
        aside = static_cast<CLayoutAnimation**>(UIAllocate(uint64_t{m_animationCount} * sizeof(CLayoutAnimation*)));
        for (uint32_t i = 0; aside != nullptr && i < m_animationCount; ++i) {
            if (m_animations[i] != nullptr && m_animations[i]->PeekRefCount() > 1) aside[asideCount++] = m_animations[i];
        }
    }
    FreeTables();
    if (m_layout != nullptr) {
        if (asideCount > 0) m_layout->RemoveAnimations(aside, asideCount);
        // Texts set at run time do not carry over to the pooled object's next user.
        for (CPane::ListNode* node = m_layout->Panes().First(); node != m_layout->Panes().Sentinel();
             node = node->next) {
            jxgl::scl::ResetPaneTextState(node->payload);
        }
    }
    UIFree(aside);
    if (m_layout != nullptr && m_manager != nullptr && m_layoutId >= 0) {
        m_manager->ReturnLayoutObject(static_cast<uint32_t>(m_layoutId), m_layout);
    }
    m_layout = nullptr;
    m_localizedTextures = nullptr;
}

void CUILayoutInstance::AdjustTextForLanguage() {
    if (m_layout == nullptr || !IsAltTextLanguage()) return;
    for (CPane::ListNode* node = m_layout->Panes().First(); node != m_layout->Panes().Sentinel(); node = node->next) {
        jxgl::scl::SPaneTextData* settings = jxgl::scl::PaneTextSettings(node->payload);
        if (settings == nullptr || settings->Marker() != kTextMarkerUnadjusted) continue;
        settings->SetScale(settings->ScaleX() * 0.9f, settings->ScaleY() * 0.9f);
        const int16_t line = static_cast<int16_t>(settings->LineSpacing() * 0.7f);
        settings->SetSpacings(static_cast<int16_t>(settings->LetterSpacing() * 0.6f), line);
        const int32_t margin = static_cast<int32_t>(settings->ScaleY() * -40.0f);
        if (2 * (line - margin) > node->payload->height) {
            settings->SetFitMode(2);
            settings->SetLineMode(2);
        } else {
            settings->SetLineMode(1);
        }
        // Pooled layout objects keep their panes from one bind to the next: the new marker
        // keeps a second bind from shrinking the texts again.
        settings->SetMarker(kTextMarkerAdjusted);
    }
}

jxgl::scl::SPaneTextData* CUILayoutInstance::GetPaneTextSettings(uint32_t n) const {
    return jxgl::scl::PaneTextSettings(GetPane(n));
}

void CUILayoutInstance::SetPaneTextColors(uint32_t n, uint32_t colour) {
    if (jxgl::scl::SPaneTextData* settings = GetPaneTextSettings(n)) settings->SetColours(colour);
}

CPane* CUILayoutInstance::GetPane(uint32_t n) const {
    if (m_layout == nullptr) return nullptr;
    if (n < m_paneCount) return m_panes[n];
    const uint32_t registryCount = RegistryPaneCount();
    if (n < registryCount) return nullptr;
    const uint32_t extra = n - registryCount;
    return extra < m_additionalCount ? m_additional[extra] : nullptr;
}

bool CUILayoutInstance::AddAdditionalPane(CPane* pane) {
    if (pane == nullptr || m_additionalCount >= m_additionalCapacity) return false;
    m_additional[m_additionalCount++] = pane;
    return true;
}

const char* CUILayoutInstance::GetPaneName(uint32_t n) const {
    CPane* pane = GetPane(n);
    if (pane == nullptr) return "";
    return n < m_paneCount ? GetRegistryPaneName(n) : pane->Name();
}

const char* CUILayoutInstance::GetRegistryPaneName(uint32_t n) const {
    if (m_layoutId < 0 || m_layoutId >= static_cast<int32_t>(kLayoutIdCount)) return "unknown";
    const char* name = GetLayoutRegistryEntry(static_cast<uint32_t>(m_layoutId)).panes.Name(n);
    return name != nullptr ? name : "unknown";
}

const char* CUILayoutInstance::GetLayoutTextureName(uint32_t n) const {
    if (m_layoutId < 0 || m_layoutId >= static_cast<int32_t>(kLayoutIdCount)) return "unknown";
    const char* name = GetLayoutRegistryEntry(static_cast<uint32_t>(m_layoutId)).layoutTextures.Name(n);
    return name != nullptr ? name : "unknown";
}

void CUILayoutInstance::SetPaneVisible(uint32_t n, bool show) {
    if (CPane* pane = GetPane(n)) pane->SetVisible(show);
}

bool CUILayoutInstance::IsPaneShown(uint32_t n) const {
    CPane* pane = GetPane(n);
    return pane != nullptr && pane->IsVisibleInHierarchy();
}

void CUILayoutInstance::SetPaneAlpha(uint32_t n, int32_t alpha) {
    CPane* pane = GetPane(n);
    uint8_t* record = pane != nullptr ? pane->ColourRecord() : nullptr;
    if (record == nullptr) return;
    record[6] = alpha > 254 ? 255 : alpha <= 0 ? 0 : static_cast<uint8_t>(alpha);
}

uint8_t CUILayoutInstance::GetPaneAlpha(uint32_t n) const {
    CPane* pane = GetPane(n);
    uint8_t* record = pane != nullptr ? pane->ColourRecord() : nullptr;
    return record != nullptr ? record[6] : 0;
}

void CUILayoutInstance::SetPaneVertexColors(uint32_t n, uint32_t colour) {
    CPane* pane = GetPane(n);
    if (pane == nullptr) return;
    for (int32_t corner = 0; corner < 4; ++corner) pane->SetVertexColor(corner, colour);
}

bool CUILayoutInstance::SetPaneText(uint32_t n, const char* text, uint8_t tagFlag, bool wrapByLanguage, float scale,
                                    int16_t lineSpacing, int16_t charSpacing, bool forceLineMode, uint8_t tagMode) {
    CPane* pane = GetPane(n);
    jxgl::scl::SPaneTextData* settings = jxgl::scl::PaneTextSettings(pane);
    if (settings == nullptr) return false;
    if (scale >= 0.0f) settings->SetScale(scale, scale);
    settings->SetSpacings(charSpacing >= 0 ? charSpacing : settings->LetterSpacing(),
                          lineSpacing >= 0 ? lineSpacing : settings->LineSpacing());
    if (wrapByLanguage) settings->SetLineMode(IsAltTextLanguage() ? 1 : 0);
    if (forceLineMode) {
        settings->SetLineMode(2);
        settings->SetFitMode(2);
    }
    if (settings->Stretches()) settings->SetSpacingFactor(std::max(1.0f, 3.0f / std::max(0.01f, settings->ScaleX())));
    char marked[layout_instance::kTextBytes];
    layout_instance::ExpandMessageMarkup(marked, text != nullptr ? text : "", tagFlag, tagMode);
    // The code "00" prefix only when the prefixed text still fits.
    char prefixed[layout_instance::kTextBytes];
    const size_t length = std::strlen(marked);
    const char* shown = marked;
    if (length + 3 < sizeof(prefixed)) {
        prefixed[0] = '^', prefixed[1] = '0', prefixed[2] = '0';
        std::memcpy(prefixed + 3, marked, length + 1);
        shown = prefixed;
    }
    char16_t wide[layout_instance::kTextUnits];
    const uint32_t units = layout_instance::Utf8ToUtf16(shown, wide, layout_instance::kTextUnits);
    return pane->SetText(wide, units);
}

CLayoutAnimation* CUILayoutInstance::FindAnimation(uint32_t id) const {
    return m_animations != nullptr && id < m_animationCount ? m_animations[id] : nullptr;
}

void CUILayoutInstance::SetAnimationNormalizedTime(uint32_t id, float t, bool notify) {
    CLayoutAnimation* player = FindAnimation(id);
    if (player == nullptr) return;
    const float f = t >= 1.0f ? 1.0f : std::max(0.0f, t);
    player->SetFrame(player->startFrame + f * (player->endFrame - player->startFrame), false);
    if (notify) player->Apply();
}

void CUILayoutInstance::SetAnimationFrameFromStart(uint32_t id, float offset) {
    CLayoutAnimation* player = FindAnimation(id);
    if (player == nullptr) return;
    player->SetFrame(player->startFrame + offset, false);
    player->Apply();
}

void CUILayoutInstance::PlayAnimation(uint32_t id, int32_t mode, bool fromStart) {
    if (CLayoutAnimation* player = FindAnimation(id)) player->Play(mode, fromStart);
}

void CUILayoutInstance::StopAnimation(uint32_t id) {
    if (CLayoutAnimation* player = FindAnimation(id)) player->Stop();
}

void CUILayoutInstance::StepOneFrame() {
    if (m_layout == nullptr) return;
    // Each player in turn, as the layout's own advance does, but without touching the
    // process-wide frame-event hook: the animation workers run this for many layouts at once.
    for (uint32_t i = 0; i < m_layout->AnimationCount(); ++i) {
        if (CLayoutAnimation* player = m_layout->Animation(i)) {
            player->Apply();
            player->Step(timeStep);
        }
    }
    m_layout->UpdateLayoutPaneTransforms(nullptr, timeStep);
}

bool CUILayoutInstance::ExternalTextureName(uint32_t n, char (&name)[64]) const {
    if (m_layout == nullptr || GetPane(n) == nullptr) return false;
    std::snprintf(name, sizeof name, "_exttex_%s", GetPaneName(n));
    return true;
}

bool CUILayoutInstance::ShowExternalTexture(uint32_t n, const jxgl::scl::STextureHandle* handle) {
    CPane* pane = handle != nullptr ? m_layout->FindPaneByName(GetPaneName(n)) : nullptr;
    return pane != nullptr && pane->Kind() != 2 && static_cast<jxgl::scl::CKindPane*>(pane)->SetLayerTexture(0, handle);
}

bool CUILayoutInstance::BindExternalTexture(jxgl::CTexture* texture, uint32_t n) {
    char name[64];
    if (texture == nullptr || !ExternalTextureName(n, name)) return false;
    return ShowExternalTexture(n, m_layout->BindTextureObject(name, texture, true));
}

bool CUILayoutInstance::BindExternalTextureResource(const jxgl::STextureSlot* texture, uint32_t n) {
    char name[64];
    if (texture == nullptr || !ExternalTextureName(n, name)) return false;
    return ShowExternalTexture(n, m_layout->BindTextureResource(name, texture, true));
}

const jxgl::scl::STextureHandle* CUILayoutInstance::GetPaneTexture(uint32_t n) const {
    if (m_layout == nullptr || GetPane(n) == nullptr) return nullptr;
    CPane* pane = m_layout->FindPaneByName(GetPaneName(n));
    return pane != nullptr ? pane->LayerTexture(0) : nullptr;
}

bool CUILayoutInstance::ApplyTextureToPane(uint32_t n, const jxgl::scl::STextureHandle* texture, uint32_t layer) {
    CPane* pane = GetPane(n);
    if (pane == nullptr || pane->Kind() == 2 || layer > 2) return false;
    return static_cast<jxgl::scl::CKindPane*>(pane)->SetLayerTexture(int32_t(layer), texture);
}

const jxgl::scl::STextureHandle* CUILayoutInstance::FindLayoutTexture(uint32_t i) const {
    if (m_layout == nullptr || m_layoutId < 0 || m_layoutId >= static_cast<int32_t>(kLayoutIdCount)) return nullptr;
    const char* name = GetLayoutRegistryEntry(static_cast<uint32_t>(m_layoutId)).layoutTextures.Name(i);
    return name != nullptr ? m_layout->FindTextureHandle(name) : nullptr;
}

void CUILayoutInstance::SetPaneLayoutTexture(uint32_t n, uint32_t textureIndex) {
    if (const jxgl::scl::STextureHandle* texture = FindLayoutTexture(textureIndex)) ApplyTextureToPane(n, texture, 0);
}

void CUILayoutInstance::SetPanePackageTexture(uint32_t n, uint32_t textureIndex, uint32_t layer) {
    if (m_layout == nullptr || m_layoutId < 0 || m_layoutId >= static_cast<int32_t>(kLayoutIdCount)) return;
    const char* name = GetLayoutRegistryEntry(static_cast<uint32_t>(m_layoutId)).packageTextures.Name(textureIndex);
    const jxgl::scl::STextureHandle* texture = name != nullptr ? m_layout->FindTextureHandle(name) : nullptr;
    if (texture != nullptr) ApplyTextureToPane(n, texture, layer);
}

uint32_t CUILayoutInstance::GetLayoutTextureWidth(uint32_t i) const {
    if (m_layout == nullptr) return 0;
    uint32_t width = 0, height = 0;
    m_layout->GetTextureSize(m_layout->FindTextureHandle(GetLayoutTextureName(i)), &width, &height);
    return width;
}

uint32_t CUILayoutInstance::GetLayoutTextureHeight(uint32_t i) const {
    if (m_layout == nullptr) return 0;
    uint32_t width = 0, height = 0;
    m_layout->GetTextureSize(m_layout->FindTextureHandle(GetLayoutTextureName(i)), &width, &height);
    return height;
}

float CUILayoutInstance::GetDisplayScale() const {
    if (m_layout == nullptr || m_layout->ScreenWidth() == 0) return 1.0f;
    jxgl::scl::CScreenLayoutSystem* system = jxgl::scl::CScreenLayoutSystem::Get();
    if (system == nullptr) return 1.0f;
    return static_cast<float>(system->OutputWidth()) / static_cast<float>(m_layout->ScreenWidth());
}
