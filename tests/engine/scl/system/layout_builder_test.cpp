// The layout builder on files of every version band: the tree, textures, maps, text, groups,
// definitions, events, curves and view; malformed files giving null without leaks; creation
// through the screen-layout system with extra capacity.

#include "engine/scl/system/layout_builder.h"

#include "engine/file/stream/input_stream_memory.h"
#include "engine/scl/math/layout_curve.h"
#include "engine/scl/model/animation/layout_animation_data.h"
#include "engine/scl/model/animation/pane_group.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "engine/scl/system/screen_layout_system.h"
#include "tests/engine/scl/scl_test_heap.h"
#include "tools/scl/layout_document_writer.h"
#include "tools/scl/layout_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace layout_builder_test {

using namespace jxgl::scl;

tools::LayoutDocument SampleDocument(const std::string& version) {
    tools::LayoutDocument doc;
    doc.version = version;
    doc.textures = {{"bg.dds", 0}, {"icon.a.dds", 1}};
    tools::LayoutDocumentPane picture;  // listed before its parent
    picture.record.kind = 1;
    picture.record.parent = 2;
    picture.record.position[0] = 10.0f;
    picture.record.width = 64, picture.record.height = 32;
    picture.maps = {{0xFFFF, 0, 1, {1, 2, 3, 4}, {5, 6}}};
    picture.patterns = {0, 1};
    tools::LayoutDocumentPane text;
    text.record.kind = 2;
    text.record.parent = 0;
    text.text = u"Hi";
    text.name = "Caption";
    tools::LayoutDocumentPane root;
    root.record.kind = 0;
    root.record.visible = false;
    doc.panes = {picture, text, root};
    doc.groups = {{"All", {0, 1, 2, 1}}};
    tools::LayoutDocumentAnimation open;
    open.name = "Open";
    open.targets = {0, 5};  // the second names no group
    open.record.end = 30;
    doc.animations = {open};
    tools::FrameEventSpec event;
    event.frameOffset = 5;
    tools::FrameEventSpec orphan;
    orphan.animation = 7;  // names no definition: dropped
    doc.events = {event, orphan};
    tools::LayoutDocumentCurve curve;
    curve.pane = 2;
    curve.channel = 0;
    curve.keys = {{0.0, 0, 0, 0, 0, 0, 0, 2}, {30.0, 0, 0, 0, 0, 100, 100, 2}};
    doc.curves = {curve};
    doc.view.width = 1280, doc.view.height = 720, doc.view.flags = 2;
    return doc;
}

/// The sample with a fourth pane: a kind-8 shape under the root with two vertices and three
/// indices.
tools::LayoutDocument ShapeDocument(const std::string& version) {
    tools::LayoutDocument doc = SampleDocument(version);
    tools::LayoutDocumentPane shape;
    shape.record.kind = 8;
    shape.record.parent = 2;
    shape.record.vertexCount = 2;
    shape.record.indexCount = 3;
    shape.vertexBytes.assign(2 * 40, 0);
    shape.indexBytes.assign(3 * 4, 0);
    doc.panes.push_back(shape);
    return doc;
}

struct BuilderFixture : ::testing::Test {
    scl_test::SclTestHeap heap{4u << 20};
    scl_test::SclTestHeap builderHeap{1u << 20};
    uint64_t baseline = 0;
    void SetUp() override { baseline = heap.heap.GetUsedSize(); }
    void TearDown() override { EXPECT_EQ(heap.heap.GetUsedSize(), baseline) << "nothing is left behind"; }

    CLayout* Build(const std::vector<uint8_t>& file) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        CLayoutBuilder builder(nullptr, nullptr, &heap.heap, &builderHeap.heap, &heap.heap);
        CLayout* layout = nullptr;
        if (builder.OpenFile(&stream, 0, file.size())) layout = builder.Build(0, 0, 0, 0, 0, 0);
        builder.Reset();
        return layout;
    }
};

/// A sub-element list of the kind-11 panes of these tests: elements of kinds 1 and 2, each
/// with the curves bound to it.
struct ElementList final : ILayoutSubElements {
    struct Element {
        uint32_t kind;
        float position[4];
        float pair[2];
        uint32_t value;
        std::vector<std::pair<int32_t, CLayoutCurve*>> curves;
    };
    int32_t Count() const override { return static_cast<int32_t>(elements.size()); }
    void Select(int32_t index) override { current = index; }
    void ApplyAt(float) override {}
    bool AddElement(uint32_t kind, const float position[4], const float pair[2], uint32_t value) override {
        if (kind != 1 && kind != 2) return false;
        elements.push_back({kind, {position[0], position[1], position[2], position[3]}, {pair[0], pair[1]}, value, {}});
        return true;
    }
    bool BindElementCurve(int32_t channel, CLayoutCurve* curve) override {
        curve->IncrementRefCount();
        elements[static_cast<size_t>(current)].curves.push_back({channel, curve});
        return true;
    }
    void Destroy() override {
        for (Element& element : elements) {
            for (auto& bound : element.curves) bound.second->Release();
        }
        Made().erase(std::find(Made().begin(), Made().end(), this));
        delete this;
    }
    static std::vector<ElementList*>& Made() {
        static std::vector<ElementList*> made;
        return made;
    }
    std::vector<Element> elements;
    int32_t current = -1;
};

ILayoutSubElements* MakeElementList(CPane&) {
    auto* list = new ElementList;
    ElementList::Made().push_back(list);
    return list;
}

/// Kind-11 panes keep an element list while the fixture lives.
struct SubElementFixture : BuilderFixture {
    void SetUp() override {
        BuilderFixture::SetUp();
        SetSubElementListMaker(11, MakeElementList);
    }
    void TearDown() override {
        SetSubElementListMaker(11, nullptr);
        EXPECT_TRUE(ElementList::Made().empty()) << "every list went with its pane";
        BuilderFixture::TearDown();
    }
    static tools::LayoutDocument Document(const std::string& version) {
        tools::LayoutDocument doc;
        doc.version = version;
        tools::LayoutDocumentPane listed, plain;
        listed.record.kind = 11;
        plain.record.kind = 0;
        doc.panes = {listed, plain};
        tools::SubElementSpec first{1, {1, 2, 3}, {4, 5}, 6, 0};
        tools::SubElementSpec nowhere{1, {}, {}, 0, 7};   // no such pane: skipped
        tools::SubElementSpec noList{1, {}, {}, 0, 1};    // a pane without a list: skipped
        tools::SubElementSpec second{2, {7, 8, 9}, {}, 10, 0};
        doc.elements = {first, nowhere, noList, second};
        tools::LayoutDocumentElementCurve curve;
        curve.attachment = 1;   // the second element attached
        curve.channel = 3;
        curve.keys = {{0.0, 0, 0, 0, 0, 1, 1, 2}, {10.0, 0, 0, 0, 0, 2, 2, 2}};
        doc.elementCurves = {curve};
        return doc;
    }
};

TEST_F(SubElementFixture, ElementsJoinTheListsOfTheirPanesAndTakeTheirCurves) {
    for (const std::string version : {"0043", "0054", "0055", "0059"}) {
        CLayout* layout = Build(tools::BuildLayoutDocument(Document(version)));
        ASSERT_NE(layout, nullptr) << version;
        ASSERT_EQ(ElementList::Made().size(), 1u);
        const ElementList& list = *ElementList::Made()[0];
        ASSERT_EQ(list.elements.size(), 2u);
        EXPECT_EQ(list.elements[0].kind, 1u);
        EXPECT_EQ(list.elements[0].position[2], 3.0f);
        EXPECT_EQ(list.elements[0].position[3], 1.0f);
        EXPECT_EQ(list.elements[0].pair[1], 5.0f);
        EXPECT_EQ(list.elements[0].value, 6u);
        EXPECT_TRUE(list.elements[0].curves.empty());
        ASSERT_EQ(list.elements[1].curves.size(), 1u) << version;
        EXPECT_EQ(list.elements[1].curves[0].first, 3);
        EXPECT_EQ(list.elements[1].curves[0].second->Keys().Count(), 2u);
        layout->Release();
    }
}

TEST_F(SubElementFixture, RefusedElementsAndUnknownAttachmentsFailTheBuild) {
    for (const std::string version : {"0054", "0059"}) {
        tools::LayoutDocument refused = Document(version);
        refused.elements[3].kind = 99;
        EXPECT_EQ(Build(tools::BuildLayoutDocument(refused)), nullptr) << version;
        tools::LayoutDocument unknown = Document(version);
        unknown.elementCurves[0].attachment = 2;   // only two elements were attached
        EXPECT_EQ(Build(tools::BuildLayoutDocument(unknown)), nullptr) << version;
        tools::LayoutDocument noCurve = Document(version);
        noCurve.elementCurves[0].curveIndex = 1;   // from 0055: past the one curve record
        if (version == "0059") {
            EXPECT_EQ(Build(tools::BuildLayoutDocument(noCurve)), nullptr);
        }
        EXPECT_TRUE(ElementList::Made().empty());
    }
}

TEST_F(BuilderFixture, TextPanesSetUpTheEffectsTheirAttributesAskFor) {
    for (const std::string version : {"0033", "0043", "0052", "0059"}) {
        tools::LayoutDocument doc;
        doc.version = version;
        tools::LayoutDocumentPane both, none;
        both.record.kind = none.record.kind = 2;
        both.record.textFlags = 0x8 | 0x10 | 0x20;
        both.record.effectA = 12;
        both.record.effectB = 7;
        both.record.effectC = 3;
        both.record.effectD = -2;
        both.record.effectE = 5;
        both.record.effectF = 9;
        both.record.value8 = -4;
        none.record.effectA = 30;   // values without their set-up bits stay unused
        doc.panes = {both, none};
        CLayout* layout = Build(tools::BuildLayoutDocument(doc));
        ASSERT_NE(layout, nullptr) << version;
        auto* pane = static_cast<CKindPane*>(layout->Panes().At(0));
        const SPaneTextEffect& first = pane->TextEffect(0);
        const SPaneTextEffect& second = pane->TextEffect(1);
        EXPECT_TRUE(first.started && first.enabled) << version;
        EXPECT_EQ(first.valueA, 12.0f);
        EXPECT_EQ(first.valueC, 3);
        EXPECT_EQ(first.valueD, -2);
        EXPECT_EQ(first.valueE, 5);
        EXPECT_EQ(first.valueF, 9);
        EXPECT_EQ(first.option, 1);
        EXPECT_TRUE(second.started);
        EXPECT_FALSE(second.enabled);
        EXPECT_EQ(second.valueB, 7);
        EXPECT_EQ(second.value8, -4);
        EXPECT_EQ(second.carried, 12.0f);
        auto* plain = static_cast<CKindPane*>(layout->Panes().At(1));
        EXPECT_FALSE(plain->TextEffect(0).started);
        EXPECT_FALSE(plain->TextEffect(1).started);
        layout->Release();
    }
}

TEST_F(BuilderFixture, TextSettingsReadAndWriteTheAttributeBlock) {
    for (const std::string version : {"0043", "0052"}) {
        tools::LayoutDocument doc;
        doc.version = version;
        tools::LayoutDocumentPane text, frame;
        text.record.kind = 2;
        text.record.textFlags = version == "0052" ? kTextAttributeStretch : 0;
        text.record.textColours[0] = 0x11223344u;
        text.record.textColours[3] = 0xAABBCCDDu;
        text.record.value8 = 2;
        frame.record.kind = 1;
        doc.panes = {text, frame};
        CLayout* layout = Build(tools::BuildLayoutDocument(doc));
        ASSERT_NE(layout, nullptr) << version;
        EXPECT_EQ(PaneTextSettings(layout->Panes().At(1)), nullptr) << "not a text pane";
        SPaneTextData* settings = PaneTextSettings(layout->Panes().At(0));
        ASSERT_NE(settings, nullptr) << version;
        EXPECT_EQ(settings->Colour(0), 0x11223344u) << version;
        EXPECT_EQ(settings->Colour(3), 0xAABBCCDDu) << version;
        EXPECT_EQ(settings->FitMode(), 2) << version;
        EXPECT_EQ(settings->Stretches(), version == "0052") << "older files carry no such flag";
        // Writes land at their own offsets and leave the neighbours alone.
        settings->SetScale(0.5f, 0.25f);
        settings->SetSpacings(-3, 12);
        settings->SetLineMode(1);
        settings->SetSpacingFactor(6.0f);
        settings->SetMarker(0xFF000000u);
        EXPECT_EQ(settings->ScaleX(), 0.5f);
        EXPECT_EQ(settings->ScaleY(), 0.25f);
        EXPECT_EQ(settings->LetterSpacing(), -3);
        EXPECT_EQ(settings->LineSpacing(), 12);
        EXPECT_EQ(settings->LineMode(), 1);
        EXPECT_EQ(settings->FitMode(), 2);
        EXPECT_EQ(settings->SpacingFactor(), 6.0f);
        EXPECT_EQ(settings->Marker(), 0xFF000000u);
        EXPECT_EQ(settings->Colour(0), 0x11223344u);
        settings->SetColours(0x01020304u);
        for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(settings->Colour(c), 0x01020304u);
        layout->Release();
    }
}

TEST_F(BuilderFixture, EveryBandBuildsTheSameLayout) {
    for (const std::string version : {"0031", "0043", "0051", "0054", "0055", "0059"}) {
        CLayout* layout = Build(tools::BuildLayoutDocument(SampleDocument(version)));
        ASSERT_NE(layout, nullptr) << version;
        ASSERT_EQ(layout->PaneCount(), 3u);
        EXPECT_STREQ(layout->GetTextureEntry(0)->name, "bg");
        EXPECT_STREQ(layout->GetTextureEntry(1)->name, "icon.a");
        EXPECT_EQ(layout->GetTextureEntry(1)->region.bytes[0], 1);

        CPane* picture = layout->FindPaneByName("Pane0");
        CPane* caption = layout->FindPaneByName("Caption");
        CPane* root = layout->FindPaneByName("Pane2");
        ASSERT_TRUE(picture && caption && root);
        EXPECT_EQ(picture->Parent(), root) << version;
        EXPECT_EQ(caption->Parent(), picture);
        EXPECT_EQ(root->Parent(), nullptr);
        EXPECT_TRUE(root->Flags() & CPane::kHidden);
        EXPECT_EQ(picture->width, 64);
        EXPECT_FLOAT_EQ(picture->LocalMatrix()->r[3].x, 10.0f);

        auto* kind1 = static_cast<CKindPane*>(picture);
        SPaneMaterialLayer* layer = kind1->Layer(0);
        ASSERT_EQ(layer->mapCount, 1u);
        EXPECT_EQ(layer->maps[0].texture, layout->GetTextureEntry(1)->handle);
        EXPECT_EQ(layer->maps[0].modes[1], 2);
        ASSERT_EQ(layer->maps[0].patternCount, 2u);
        EXPECT_EQ(layer->maps[0].patterns[0], layout->GetTextureEntry(0)->handle);
        EXPECT_EQ(layer->maps[0].corners[3].x, 1.0f);

        auto* text = static_cast<CKindPane*>(caption);
        ASSERT_EQ(text->Text().length, 2u);
        EXPECT_EQ(text->Text().text[1], u'i');

        ASSERT_EQ(layout->PaneGroupCount(), 1u);
        ASSERT_EQ(layout->AnimationDataCount(), 1u);
        CLayoutAnimationData* open = layout->AnimationData(0);
        EXPECT_STREQ(open->Name(), "Open");
        EXPECT_EQ(open->endFrame, 30);
        EXPECT_EQ(open->TargetCount(), 1u);
        EXPECT_EQ(open->EventCount(), 1u);
        EXPECT_EQ(open->Event(0).frameOffset, 5u);

        EXPECT_EQ(root->BindingCount(), 1u) << version;
        EXPECT_EQ(layout->ScreenWidth(), 1280);
        EXPECT_EQ((layout->LayoutFlags() & CLayout::kSortByDepth) != 0, version >= std::string("0025"));
        layout->Release();
    }
}

TEST_F(BuilderFixture, ShapePanesAndPatternsPastTheTableBuildInEveryBand) {
    for (const std::string version : {"0031", "0043", "0051", "0054", "0055", "0059"}) {
        tools::LayoutDocument doc = ShapeDocument(version);
        doc.panes[0].patterns = {1, 9};  // the second names no texture
        CLayout* layout = Build(tools::BuildLayoutDocument(doc));
        ASSERT_NE(layout, nullptr) << version;
        CPane* shape = layout->FindPaneByName("Pane3");
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->Kind(), 8);
        EXPECT_EQ(shape->Parent(), layout->FindPaneByName("Pane2"));
        const SPaneTextureMap& map = static_cast<CKindPane*>(layout->FindPaneByName("Pane0"))->Layer(0)->maps[0];
        ASSERT_EQ(map.patternCount, 2u);
        EXPECT_EQ(map.patterns[0], layout->GetTextureEntry(1)->handle);
        EXPECT_EQ(map.patterns[1], nullptr) << version;
        layout->Release();
        EXPECT_EQ(heap.heap.GetUsedSize(), baseline);
    }
}

TEST_F(BuilderFixture, MalformedFilesGiveNullAndLeaveNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    {
        tools::LayoutDocument doc = SampleDocument("0059");
        doc.panes[2].record.parent = 1;  // 0 -> 2 -> 1 -> 0
        cases.push_back({"parent cycle", tools::BuildLayoutDocument(doc)});
    }
    {
        tools::LayoutDocument doc = SampleDocument("0059");
        doc.panes[2].record.parent = 2;
        cases.push_back({"own parent", tools::BuildLayoutDocument(doc)});
    }
    {
        tools::LayoutDocument doc = SampleDocument("0059");
        doc.panes[2].record.kind = 9;  // no file layout
        cases.push_back({"kind 9", tools::BuildLayoutDocument(doc)});
    }
    {
        tools::LayoutDocument doc = SampleDocument("0054");
        doc.groups[0].members.clear();
        cases.push_back({"empty group", tools::BuildLayoutDocument(doc)});
    }
    {
        tools::LayoutDocument doc = SampleDocument("0059");
        doc.panes[0].coordinateBytes = 40;  // more than four corner pairs
        cases.push_back({"coordinate record too large", tools::BuildLayoutDocument(doc)});
    }
    {
        tools::LayoutDocument doc = SampleDocument("0059");
        doc.curves[0].pane = 9;
        cases.push_back({"binding names no pane", tools::BuildLayoutDocument(doc)});
    }
    for (uint8_t kind : {5, 15}) {
        tools::LayoutDocument doc = SampleDocument("0059");
        doc.panes[2].record.kind = kind;
        cases.push_back({kind == 5 ? "kind 5" : "kind 15", tools::BuildLayoutDocument(doc)});
    }
    for (uint32_t vertices : {3u, 1u}) {
        tools::LayoutDocument doc = ShapeDocument("0059");
        doc.panes.back().record.vertexCount = vertices;  // the record holds two
        cases.push_back({vertices > 2 ? "vertex count beyond its record" : "vertex record beyond its count",
                         tools::BuildLayoutDocument(doc)});
    }
    for (const char* version : {"0023", "0060"}) {
        cases.push_back({version, tools::BuildLayoutDocument(SampleDocument(version))});
    }
    const std::vector<uint8_t> whole = tools::BuildLayoutDocument(SampleDocument("0059"));
    for (size_t cut : {whole.size() / 4, whole.size() / 2, whole.size() - 1}) {
        cases.push_back({"truncated", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut))});
    }
    for (const Case& c : cases) {
        CLayout* layout = Build(c.file);
        EXPECT_EQ(layout, nullptr) << c.what;
        if (layout != nullptr) layout->Release();
        EXPECT_EQ(heap.heap.GetUsedSize(), baseline) << c.what;
    }
}

TEST_F(BuilderFixture, TheSystemAddsTheCallersExtraCapacity) {
    SScreenLayoutSystemSettings settings;
    settings.fourthHeapSize = 0;
    settings.drawListHeapSize = 0;
    CScreenLayoutSystem* system = CScreenLayoutSystem::Create(nullptr, nullptr, &heap.heap, settings);
    ASSERT_NE(system, nullptr);
    const std::vector<uint8_t> file = tools::BuildLayoutDocument(SampleDocument("0059"));
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
    CLayout* layout = system->CreateLayout(&stream, 0, file.size(), 2, 1, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(layout, nullptr);
    // Two more textures than the file names fit; a third does not.
    EXPECT_NE(layout->BindTextureResource("extra1", nullptr, false), nullptr);
    EXPECT_NE(layout->BindTextureResource("extra2", nullptr, false), nullptr);
    EXPECT_EQ(layout->BindTextureResource("extra3", nullptr, false), nullptr);
    layout->Release();
    system->Release();
}

} // namespace layout_builder_test

namespace layout_builder_test {

TEST(LayoutPrint, TheSampleOfEveryBandBuildsAndPrintsItsTree) {
    for (const std::string version : {"0024", "0032", "0044", "0052", "0055", "0059"}) {
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(tools::PrintLayoutFile(tools::SampleLayoutFile(version), out)) << version;
        std::rewind(out);
        std::string text(4096, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), out));
        std::fclose(out);
        EXPECT_NE(text.find("version " + version), std::string::npos) << text;
        EXPECT_NE(text.find("    - Title (kind 2)"), std::string::npos) << text;
        EXPECT_NE(text.find("animation Open: frames 0..30, 1 target(s), 1 event(s)"), std::string::npos) << text;
    }
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(tools::PrintLayoutFile({'n', 'o', 'p', 'e'}, out));
    std::fclose(out);
}

} // namespace layout_builder_test

namespace layout_builder_test {

TEST_F(BuilderFixture, ARepeatedTextureNameMapsToItsFirstEntry) {
    tools::LayoutDocument doc = SampleDocument("0059");
    doc.textures = {{"icon.dds", 0}, {"icon.png", 0}};  // both are "icon"
    CLayout* layout = Build(tools::BuildLayoutDocument(doc));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->Textures().Count(), 1u);
    auto* picture = static_cast<CKindPane*>(layout->FindPaneByName("Pane0"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Layer(0)->maps[0].texture, layout->GetTextureEntry(0)->handle);  // file index 1
    EXPECT_EQ(picture->Layer(0)->maps[0].patterns[1], layout->GetTextureEntry(0)->handle);
    layout->Release();
}

} // namespace layout_builder_test
