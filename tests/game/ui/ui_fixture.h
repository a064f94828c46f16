#pragma once
// Test support for game/ui: the UI heap (application heap 4) over a block owned by the test,
// the UI manager created on it, and a UI object class that records what the base calls.
//
//   test::UIHeap heap;                 // heap 4 and the UI manager
//   test::RecordingUIObject* o = new test::RecordingUIObject();
//   o->Init(nullptr);

#include "game/ui/ui_base.h"
#include "game/ui/ui_manager.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace test {

/// Application heap 4 and the UI manager for one test.
class UIHeap {
public:
    explicit UIHeap(std::size_t size = std::size_t{8} << 20) : m_block(size) {
        EXPECT_TRUE(GetAppHeap(4).Initialize(m_block.Data(), m_block.Size(), 4));
        EXPECT_TRUE(CUIManager::Create());
    }
    ~UIHeap() {
        CUIManager::Destroy();
        UISecondPlayerPadFlag() = 0;
        GetAppHeap(4).Teardown();
    }

private:
    AlignedBlock m_block;
};

/// A UI object whose hooks append their names to a log; its opening and closing work ends
/// when `openingDone` / `closingDone` are set.
class RecordingUIObject : public CUIBase {
public:
    /// Set while the object stands for a posted message window.
    bool IsMessagePosted() const override { return shownFlag != 0; }
    bool OnCreate() override {
        log += "create ";
        return createResult;
    }
    void OnRelease() override { log += "release "; }
    void OnOpen(bool) override { log += "open "; }
    void OnClose(bool) override { log += "close "; }
    void OnUpdate(float) override { log += "update "; }
    void OnUpdateOpen(float) override { log += "updateOpen "; }
    void OnOpened() override { log += "opened "; }
    void OnClosed() override { log += "closed "; }
    bool OnOpening() override { return openingDone; }
    bool OnClosing() override { return closingDone; }
    /// The log since the last call, emptied.
    std::string Take() {
        std::string taken = log;
        log.clear();
        return taken;
    }

    std::string log;
    bool createResult = true;
    bool openingDone = false;
    bool closingDone = false;
    uint8_t shownFlag = 0;
};

} // namespace test
