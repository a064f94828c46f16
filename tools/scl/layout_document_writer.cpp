// Whole screen-layout files from a description of their contents.

#include "tools/scl/layout_document_writer.h"

#include "tools/scl/layout_file_writer.h"

#include <algorithm>
#include <cstring>

namespace tools {

namespace layout_document_writer_detail {


void Append(std::vector<uint8_t>& area, const std::vector<uint8_t>& record) {
    area.insert(area.end(), record.begin(), record.end());
}

std::vector<uint8_t> Utf16(const std::u16string& text) {
    std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

LayoutChunk Chunk(uint32_t id) {
    LayoutChunk chunk;
    chunk.id = id;
    return chunk;
}

LayoutTable Table(uint32_t id) {
    LayoutTable table;
    table.id = id;
    return table;
}

uint16_t Push(LayoutTable& table, std::vector<uint8_t> record) {
    table.records.push_back(std::move(record));
    return static_cast<uint16_t>(table.records.size() - 1);
}

} // namespace layout_document_writer_detail

using namespace layout_document_writer_detail;

std::vector<uint8_t> BuildLayoutDocument(const LayoutDocument& doc) {
    const uint32_t version = LayoutVersionWord(doc.version);
    const bool curveChunk = version >= LayoutVersionWord("0055");
    LayoutFileSpec spec;
    spec.version = doc.version;
    LayoutHeaderCounts& counts = spec.counts;

    LayoutChunk textures = Chunk(0);
    LayoutTable textureNames = Table(0);
    for (const auto& [name, flags] : doc.textures) {
        Append(textures.recordArea, BuildTextureNameRecord(Push(textureNames, LayoutText(name)), flags));
    }
    textures.recordCount = static_cast<uint16_t>(doc.textures.size());
    textures.tables.push_back(textureNames);
    counts.textureNameCount = textures.recordCount;

    LayoutChunk panes = Chunk(1);
    LayoutTable names = Table(1);
    LayoutTable tags = Table(13);
    LayoutTable lists = Table(4);
    LayoutTable coordinates = Table(5);
    LayoutTable patterns = Table(2);
    LayoutTable texts = Table(6);
    LayoutTable vertices = Table(11);
    LayoutTable indices = Table(12);
    // Each pane reserves room for its children and for the curves bound to it.
    std::vector<uint16_t> children(doc.panes.size(), 0), curvesOf(doc.panes.size(), 0);
    for (const LayoutDocumentPane& pane : doc.panes) {
        if (pane.record.parent >= 0 && static_cast<size_t>(pane.record.parent) < children.size()) ++children[pane.record.parent];
    }
    for (const LayoutDocumentCurve& curve : doc.curves) {
        if (curve.pane < curvesOf.size()) ++curvesOf[curve.pane];
    }
    for (size_t i = 0; i < doc.panes.size(); ++i) {
        const LayoutDocumentPane& pane = doc.panes[i];
        PaneRecordSpec record = pane.record;
        record.childCapacity = std::max(record.childCapacity, children[i]);
        record.bindingCapacity = std::max(record.bindingCapacity, curvesOf[i]);
        record.index = static_cast<int16_t>(i);
        record.name = Push(names, LayoutText(pane.name.empty() ? "Pane" + std::to_string(i) : pane.name));
        record.tag = pane.tag.empty() ? 0xFFFF : Push(tags, LayoutText(pane.tag));
        if (!pane.text.empty()) record.text = Push(texts, Utf16(pane.text));
        if (!pane.vertexBytes.empty()) record.vertexRecord = Push(vertices, pane.vertexBytes);
        if (!pane.indexBytes.empty()) record.indexRecord = Push(indices, pane.indexBytes);
        if (!pane.maps.empty()) {
            std::vector<TextureMapEntrySpec> maps = pane.maps;
            for (size_t m = 0; m < maps.size(); ++m) {
                std::vector<uint8_t> uv(pane.coordinateBytes, 0);
                std::memcpy(uv.data(), pane.coordinates, std::min<size_t>(uv.size(), 32));
                maps[m].coordinates = Push(coordinates, uv);
                if (m == 0 && !pane.patterns.empty()) maps[m].patternList = Push(patterns, LayoutU16s(pane.patterns));
            }
            record.mapList = Push(lists, BuildTextureMapList(doc.version, maps));
            record.mapCount = static_cast<int8_t>(maps.size());
            counts.textureMapCount += static_cast<uint32_t>(maps.size());
        }
        Append(panes.recordArea, BuildPaneRecord(doc.version, record));
        if (record.kind < 14) ++counts.kindCounts[record.kind];
    }
    panes.recordCount = static_cast<uint16_t>(doc.panes.size());
    panes.tables = {names, tags, lists, coordinates, patterns, texts};
    if (!vertices.records.empty()) panes.tables.push_back(vertices);
    if (!indices.records.empty()) panes.tables.push_back(indices);
    counts.paneCount = panes.recordCount;
    spec.chunks = {textures, panes};

    // Curves: inline in chunk 2 before 0055; chunk 9 and bindings in chunk 2 from 0055.
    LayoutChunk curveRecords = Chunk(9);
    LayoutChunk bindings = Chunk(2);
    LayoutTable keys = Table(3);
    for (size_t c = 0; c < doc.curves.size(); ++c) {
        const LayoutDocumentCurve& curve = doc.curves[c];
        CurveRecordSpec record = curve.record;
        record.keys = Push(keys, BuildCurveKeys(curve.keys));
        CurveBindingSpec binding{record, static_cast<uint32_t>(c), curve.pane, curve.channel, curve.target};
        if (curveChunk) Append(curveRecords.recordArea, BuildCurveRecord(record));
        Append(bindings.recordArea, BuildCurveBindingRecord(doc.version, binding));
    }
    // Sub-element curves: from 0055 their records follow the pane curves in chunk 9; before,
    // each record carries its curve, whose keys lie in chunk 8's own table.
    LayoutChunk elementCurves = Chunk(8);
    LayoutTable elementKeys = Table(3);
    for (size_t k = 0; k < doc.elementCurves.size(); ++k) {
        const LayoutDocumentElementCurve& curve = doc.elementCurves[k];
        SubElementCurveSpec element;
        element.curve = curve.record;
        element.attachment = curve.attachment;
        element.channel = curve.channel;
        if (curveChunk) {
            element.curve.keys = Push(keys, BuildCurveKeys(curve.keys));
            Append(curveRecords.recordArea, BuildCurveRecord(element.curve));
            element.curveIndex = curve.curveIndex >= 0 ? static_cast<uint32_t>(curve.curveIndex)
                                                       : static_cast<uint32_t>(doc.curves.size() + k);
        } else {
            element.curve.keys = Push(elementKeys, BuildCurveKeys(curve.keys));
        }
        Append(elementCurves.recordArea, BuildSubElementCurveRecord(doc.version, element));
    }
    elementCurves.recordCount = static_cast<uint16_t>(doc.elementCurves.size());
    if (!curveChunk) elementCurves.tables.push_back(elementKeys);
    bindings.recordCount = static_cast<uint16_t>(doc.curves.size());
    curveRecords.recordCount = static_cast<uint16_t>(doc.curves.size() + (curveChunk ? doc.elementCurves.size() : 0));
    (curveChunk ? curveRecords : bindings).tables.push_back(keys);
    counts.chunk2RecordCount = bindings.recordCount;
    if (curveChunk) counts.curveCount = curveRecords.recordCount;
    if (!curveChunk) spec.chunks.push_back(bindings);

    LayoutChunk groups = Chunk(3);
    LayoutTable groupNames = Table(7);
    LayoutTable members = Table(8);
    for (const LayoutDocumentGroup& group : doc.groups) {
        Append(groups.recordArea,
               BuildPaneGroupRecord(Push(groupNames, LayoutText(group.name)), Push(members, LayoutU16s(group.members))));
    }
    groups.recordCount = static_cast<uint16_t>(doc.groups.size());
    groups.tables = {groupNames, members};
    counts.groupCount = groups.recordCount;

    LayoutChunk animations = Chunk(4);
    LayoutTable animationNames = Table(9);
    LayoutTable targets = Table(10);
    for (const LayoutDocumentAnimation& animation : doc.animations) {
        AnimationRecordSpec record = animation.record;
        record.name = Push(animationNames, LayoutText(animation.name));
        record.targets = animation.targets.empty() ? 0xFFFF : Push(targets, LayoutU16s(animation.targets));
        Append(animations.recordArea, BuildAnimationRecord(doc.version, record));
    }
    animations.recordCount = static_cast<uint16_t>(doc.animations.size());
    animations.tables = {animationNames, targets};
    counts.animationCount = animations.recordCount;

    LayoutChunk view = Chunk(5);
    view.recordArea = BuildViewSettingsRecord(doc.version, doc.view);
    view.recordCount = 1;
    spec.chunks.push_back(groups);
    spec.chunks.push_back(animations);
    spec.chunks.push_back(view);

    if (!doc.events.empty()) {
        LayoutChunk events = Chunk(6);
        for (const FrameEventSpec& event : doc.events) Append(events.recordArea, BuildFrameEventRecord(doc.version, event));
        events.recordCount = static_cast<uint16_t>(doc.events.size());
        counts.frameEventCount = events.recordCount;
        spec.chunks.push_back(events);
    }
    if (curveChunk && curveRecords.recordCount != 0) spec.chunks.push_back(curveRecords);
    if (curveChunk && bindings.recordCount != 0) spec.chunks.push_back(bindings);
    if (!doc.elements.empty()) {
        LayoutChunk elements = Chunk(7);
        for (const SubElementSpec& element : doc.elements) Append(elements.recordArea, BuildSubElementRecord(element));
        elements.recordCount = static_cast<uint16_t>(doc.elements.size());
        counts.attachmentCount = elements.recordCount;
        spec.chunks.push_back(elements);
    }
    if (elementCurves.recordCount != 0) {
        counts.chunk8RecordCount = elementCurves.recordCount;
        spec.chunks.push_back(elementCurves);
    }
    return BuildLayoutFile(spec);
}

} // namespace tools
