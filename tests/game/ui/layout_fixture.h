#pragma once
// Test support for the layout side of the UI: core services (for the animation workers), the
// UI heap, a screen-layout system on an engine heap, the layout registry, a layout manager
// and a file source that serves, for any registered id, a layout file the data builder
// writes from the registry's own names (pane i is a 16 x 16 child of pane 0 at x = 10 * i,
// y = 5 * i; every animation runs frames 0..30).
//
//   test::LayoutWorld world;                          // registry built, manager initialised
//   world.Register(3, 2);                             // id 3: limit 2, sample names
//   world.manager.RequestLayoutLoad(3);

#include "engine/core/memory/memory_allocator.h"
#include "engine/scl/system/screen_layout_system.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/layout/screen_layout_manager.h"
#include "tests/game/ui/ui_fixture.h"
#include "tools/scl/layout_document_writer.h"
#include "tools/ui/ui_layout_writer.h"

#include <map>
#include <optional>
#include <vector>

namespace test {

/// Sample names for layouts the tests register themselves.
inline constexpr const char* kSamplePanes[] = {"Null_top", "Null_a", "Pane_b", "Text_c"};
inline constexpr const char* kSampleAnimations[] = {"IN", "LOOP", "OUT", "FLASH", "BLINK", "POP", "HIDE", "PULSE"};

/// Serves builder layout files made from the registry's names.
class RegistryLayoutFiles : public ILayoutFileSource {
public:
    bool GetLayoutFile(uint32_t layoutId, const uint8_t** data, uint64_t* size) override {
        auto it = m_files.find(layoutId);
        if (it == m_files.end()) {
            const SLayoutRegistryEntry& entry = GetLayoutRegistryEntry(layoutId);
            if (entry.panes.count == 0 && entry.animations.count == 0 && entry.packageTextures.count == 0) return false;
            tools::LayoutDocument doc;
            for (uint32_t i = 0; i < entry.layoutTextures.count; ++i) doc.textures.emplace_back(entry.layoutTextures.Name(i), 0u);
            for (uint32_t i = 0; i < entry.packageTextures.count; ++i) {
                doc.textures.emplace_back(entry.packageTextures.Name(i), 0u);
            }
            for (uint32_t i = 0; i < entry.panes.count; ++i) {
                tools::LayoutDocumentPane pane;
                pane.name = entry.panes.Name(i);
                pane.record.kind = tools::UILayoutPaneKind(entry.panes.Name(i));
                pane.record.parent = i == 0 ? int16_t(-1) : int16_t(0);
                pane.record.width = 16;
                pane.record.height = 16;
                pane.record.position[0] = 10.0f * float(i);
                pane.record.position[1] = 5.0f * float(i);
                doc.panes.push_back(pane);
            }
            for (uint32_t i = 0; i < entry.animations.count; ++i) {
                tools::LayoutDocumentAnimation animation;
                animation.name = entry.animations.Name(i);
                animation.record.end = 30;
                doc.animations.push_back(animation);
            }
            it = m_files.emplace(layoutId, tools::BuildLayoutDocument(doc)).first;
        }
        *data = it->second.data();
        *size = it->second.size();
        ++requests;
        return true;
    }
    bool GetLayoutRoom(uint32_t, uint32_t* textures, uint32_t* panes) override {
        if (!paneRoom) return false;
        *textures = 8;
        *panes = *paneRoom;
        return true;
    }
    uint32_t requests = 0;
    /// Run-time pane room of every layout object; unset: the manager's defaults.
    std::optional<uint32_t> paneRoom;

private:
    std::map<uint32_t, std::vector<uint8_t>> m_files;
};

/// Services, heaps, the screen-layout system, the registry and a manager.
class LayoutWorld {
public:
    explicit LayoutWorld(uint64_t layoutHeapBytes = uint64_t{64} << 20)
        : m_layoutBlock(layoutHeapBytes) {
        m_layoutHeap.Initialize(m_layoutBlock.Data(), m_layoutBlock.Size(), 4, 4, 16);
        jxgl::scl::SScreenLayoutSystemSettings settings;
        settings.fourthHeapSize = 0;
        settings.drawListHeapSize = 0;
        settings.builderHeapSize = uint32_t(layoutHeapBytes / 16);  // layout handles live here
        system = jxgl::scl::CScreenLayoutSystem::Create(nullptr, nullptr, &m_layoutHeap, settings);
        EXPECT_NE(system, nullptr);
        EXPECT_TRUE(BuildLayoutRegistry());
        EXPECT_TRUE(manager.Initialize(CScreenLayoutManager::kGroupCapacities));
        manager.SetLayoutFileSource(&files);
    }
    ~LayoutWorld() {
        manager.Shutdown();
        FreeLayoutRegistry();
        if (system != nullptr) system->Release();
        m_layoutHeap.Detach();
    }

    /// Registers `id` with the sample names (the first `panes` and `animations` of them) and
    /// `limit`.
    void Register(uint32_t id, int32_t limit, uint32_t panes = 4, uint32_t animations = 8) {
        EXPECT_TRUE(RegisterLayout(id, kSamplePanes, panes, kSampleAnimations, animations, nullptr, 0, nullptr, 0, limit));
    }

    /// Core services of their own, unless the test already runs some (such as the game data
    /// fixture's, which carry a file system).
    struct SharedServices {
        explicit SharedServices(std::size_t size) {
            if (jxgl::EngineServices() == nullptr) own.emplace(size);
        }
        std::optional<ServicesInBlock> own;
    } services{std::size_t{4} << 20};
    UIHeap uiHeap;

private:
    AlignedBlock m_layoutBlock;
    jxgl::CMemoryAllocator m_layoutHeap;

public:
    jxgl::scl::CScreenLayoutSystem* system = nullptr;
    RegistryLayoutFiles files;
    CScreenLayoutManager manager;
};

} // namespace test
