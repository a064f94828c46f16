#pragma once
// Whole screen-layout files from a description of their contents, for tests, fuzz seeds and the
// data builder: texture names, panes (any kind, with a name, a tag, a text and the texture maps
// of their first layer), pane groups, animation definitions with their targets and frame
// events, curves bound to panes and the view settings, laid out in the chunks, tables and
// header of the chosen version.
//
//   tools::LayoutDocument doc;
//   doc.version = "0055";
//   doc.textures = {{"frame.dds", 0}};
//   doc.panes.push_back({});                     // a root picture pane named "Pane0"
//   std::vector<uint8_t> file = tools::BuildLayoutDocument(doc);

#include "tools/scl/layout_pane_record_writer.h"
#include "tools/scl/layout_record_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct LayoutDocumentPane {
    PaneRecordSpec record;                  ///< name, tag, text and map list indices are filled in
    std::string name;                       ///< empty: "Pane<index>"
    std::string tag;                        ///< empty: no tag
    std::u16string text;                    ///< text panes: empty means no initial text
    std::vector<TextureMapEntrySpec> maps;  ///< the first layer's maps (coordinates filled in)
    float coordinates[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    uint32_t coordinateBytes = 32;          ///< bytes of each coordinate record (32; others for damaged files)
    std::vector<uint16_t> patterns;         ///< the first map's pattern textures, when not empty
    /// Kind 8: the vertex (40 bytes each) and index (4 bytes each) records, written when not
    /// empty; the counts stay those of `record`, so damaged files can announce more.
    std::vector<uint8_t> vertexBytes, indexBytes;
};

struct LayoutDocumentGroup {
    std::string name;
    std::vector<uint16_t> members;
};

struct LayoutDocumentAnimation {
    AnimationRecordSpec record;             ///< name and targets are filled in
    std::string name;
    std::vector<uint16_t> targets;          ///< empty: none
};

struct LayoutDocumentCurve {
    CurveRecordSpec record;                 ///< keys filled in
    std::vector<CurveKeySpec> keys;
    uint16_t pane = 0;
    int8_t channel = 0;
    uint8_t target = 0;
};

/// A curve bound to one sub-element (its attachment index in chunk 7 order).
struct LayoutDocumentElementCurve {
    CurveRecordSpec record;                 ///< keys filled in
    std::vector<CurveKeySpec> keys;
    uint16_t attachment = 0;
    int8_t channel = 0;
    int32_t curveIndex = -1;                ///< from 0055: -1 names its own curve record
};

struct LayoutDocument {
    std::string version = "0059";
    std::vector<std::pair<std::string, uint32_t>> textures;  ///< name (with extension) and flags
    std::vector<LayoutDocumentPane> panes;
    std::vector<LayoutDocumentGroup> groups;
    std::vector<LayoutDocumentAnimation> animations;
    std::vector<FrameEventSpec> events;
    std::vector<LayoutDocumentCurve> curves;
    std::vector<SubElementSpec> elements;                    ///< chunk 7
    std::vector<LayoutDocumentElementCurve> elementCurves;   ///< chunk 8 (from 0055 in chunk 9 after `curves`)
    ViewSettingsSpec view;
};

/// The file bytes.
std::vector<uint8_t> BuildLayoutDocument(const LayoutDocument& document);

} // namespace tools
