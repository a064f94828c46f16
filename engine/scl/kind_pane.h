#pragma once
// CKindPane: the pane of kinds 0, 1 and 3 to 14 as the layout runtime knows them so far: the
// base pane with its matrices in the same allocation and four corner colours. It takes the
// transform, size, corner-colour and visibility channels; kind records arrive with the pane
// kinds' own drawing.
//
//   CPane* pane = CreatePaneOfKind(&layout->Memory(), 0, "Title", nullptr, 200, 40, false);

#include "engine/scl/pane.h"

#include <cstdint>

namespace jxgl::scl {

/// A pane of one of the drawing kinds.
class CKindPane final : public CPane {
public:
    uint32_t GetVertexColor(int32_t corner) const override {
        return corner >= 0 && corner < 4 ? m_corners[corner] : 0;
    }
    void SetVertexColor(int32_t corner, uint32_t rgba) override {
        if (corner >= 0 && corner < 4) m_corners[corner] = rgba;
    }
    bool AcceptsChannelGroup(int32_t target, int32_t group) const override;
    /// Blend word, alpha-test mode and reference, then the own alpha at byte 6.
    uint8_t* ColourRecord() override { return m_colour; }

private:
    friend CPane* CreateKindPane(SLayoutMemory*, uint8_t, const char*, const char*, int16_t, int16_t, bool);
    CKindPane(SLayoutMemory* memory, int32_t mode, const char* name, const char* userString, uint8_t kind,
              bool external)
        : CPane(memory, mode, name, userString, kind, &m_matrices[0], &m_matrices[1], external, 1, nullptr) {}

    S_FLOAT_MATRIX44 m_matrices[2];
    uint32_t m_corners[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // Blend word 0x00554400, alpha-test mode 7, reference 0, alpha 255.
    uint8_t m_colour[8] = {0x00, 0x44, 0x55, 0x00, 7, 0, 255, 0};
};

/// A pane of `kind` (0, 1, 3..14) with one reference, carved from `memory`; null for another
/// kind or when the memory source has no room. `external` makes its arrays grow on their own.
CPane* CreatePaneOfKind(SLayoutMemory* memory, uint8_t kind, const char* name, const char* userString,
                        int16_t width, int16_t height, bool external);
/// CreatePaneOfKind for every kind 0..14, the text pane (2) included.
CPane* CreateKindPane(SLayoutMemory* memory, uint8_t kind, const char* name, const char* userString,
                      int16_t width, int16_t height, bool external);

} // namespace jxgl::scl
