// TGA image resources: builder-written images of every decoded layout read back pixel for
// pixel, the row and column order of the descriptor, alpha of 24-bit and grey images, the
// output byte orders, run-length packets that run past the image, and the files that are
// refused (empty sizes, short data, layouts outside the decoded subset).

#include "engine/scene/image/tga_file.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tools/scene/tga_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tga_file_test {

/// A 3 x 2 image whose pixels differ in every channel, with a 24-bit-safe alpha of 255 in
/// the first pixel and equal neighbours for the run-length coder.
std::vector<uint8_t> SourcePixels() {
    return {10, 20, 30, 255, 10, 20, 30, 255, 1, 2, 3, 4,  // top row
            50, 60, 70, 80,  90, 91, 92, 93,  5, 6, 7, 8};
}

class TgaImages : public testing::Test {
protected:
    quon::STgaImage* Load(const std::vector<uint8_t>& bytes) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        quon::STgaImage* image = quon::LoadTgaImage(stream, &services.Allocator());
        if (image != nullptr) images.push_back(image);
        return image;
    }
    static std::vector<uint8_t> Pixels(const quon::STgaImage* image) {
        return {image->pixels, image->pixels + std::size_t{4} * image->Width() * image->Height()};
    }
    void TearDown() override {
        for (quon::STgaImage* image : images) quon::ReleaseTgaImage(image, &services.Allocator());
        EXPECT_EQ(services.Allocator().GetUsedSize(), before);
    }
    test::ServicesInBlock services;
    uint64_t before = services.Allocator().GetUsedSize();
    std::vector<quon::STgaImage*> images;
};

TEST_F(TgaImages, EveryDecodedLayoutReadsBackWhatTheBuilderWrote) {
    struct Case {
        uint8_t type, bits, descriptor;
        bool alpha, grey;
    };
    const Case cases[] = {
        {2, 32, 0x28, true, false},  {2, 32, 0x08, true, false}, {2, 32, 0x38, true, false},
        {2, 24, 0x20, false, false}, {10, 32, 0x28, true, false}, {10, 24, 0x00, false, false},
        {3, 8, 0x20, false, true},   {3, 16, 0x28, true, true},   {11, 8, 0x00, false, true},
        {1, 8, 0x20, true, false},   {9, 16, 0x28, true, false},
    };
    for (const Case& c : cases) {
        tools::TgaSpec spec;
        spec.width = 3;
        spec.height = 2;
        spec.bgra = SourcePixels();
        spec.imageType = c.type;
        spec.bitsPerPixel = c.bits;
        spec.descriptor = c.descriptor;
        spec.id = "fixture";
        if ((c.type & 7) == 1) {  // the six distinct pixels as the colour map
            for (size_t i = 0; i < spec.bgra.size(); i += 4) {
                spec.colourMap.insert(spec.colourMap.end(), spec.bgra.begin() + i, spec.bgra.begin() + i + 4);
            }
        }
        std::vector<uint8_t> expected = spec.bgra;
        for (size_t i = 0; i < expected.size(); i += 4) {
            if (c.grey) expected[i + 1] = expected[i + 2] = expected[i];
            if (!c.alpha) expected[i + 3] = 255;
        }
        const quon::STgaImage* image = Load(tools::WriteTga(spec));
        ASSERT_NE(image, nullptr) << int(c.type) << "/" << int(c.bits);
        EXPECT_EQ(image->Width(), 3);
        EXPECT_EQ(image->Height(), 2);
        EXPECT_EQ(Pixels(image), expected) << int(c.type) << "/" << int(c.bits) << "/" << int(c.descriptor);
        // What texture objects read: the first word is the record, the state says decoded.
        const void* first = nullptr;
        std::memcpy(&first, image->header, sizeof first);
        EXPECT_EQ(first, image);
        EXPECT_EQ(image->state & 0xDu, 0xDu);
        EXPECT_EQ(image->outputOrder, 0u);
    }
}

TEST_F(TgaImages, TheDescriptorDecidesTheRowOrderAndTheOutputOrderTheBytes) {
    tools::TgaSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.bgra = SourcePixels();
    std::vector<uint8_t> bytes = tools::WriteTga(spec);  // top row first
    bytes[17] = 0x08;  // the same data, read as bottom row first
    const quon::STgaImage* swapped = Load(bytes);
    ASSERT_NE(swapped, nullptr);
    const std::vector<uint8_t> source = SourcePixels();
    std::vector<uint8_t> expected(source.begin() + 12, source.end());
    expected.insert(expected.end(), source.begin(), source.begin() + 12);
    EXPECT_EQ(Pixels(swapped), expected);

    for (uint32_t order : {1u, 2u}) {
        const std::vector<uint8_t> file = tools::WriteTga(spec);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        quon::STgaImage image{};
        ASSERT_TRUE(quon::ReadTgaHeader(&image, &stream, false, &services.Allocator()));
        ASSERT_TRUE(quon::DecodeTgaImage(&image, order));
        EXPECT_FALSE(quon::DecodeTgaImage(&image, order));  // decoding starts once
        const uint8_t* last = image.pixels + 20;  // source (5, 6, 7, 8) as B, G, R, A
        const std::vector<uint8_t> got(last, last + 4);
        EXPECT_EQ(got, order == 1 ? std::vector<uint8_t>({7, 6, 5, 8}) : std::vector<uint8_t>({8, 7, 6, 5}));
        quon::ResetTgaImage(&image);
    }
}

TEST_F(TgaImages, RunLengthPacketsStopAtThePixelCount) {
    tools::TgaSpec spec;
    spec.width = 2;
    spec.height = 1;
    spec.imageType = 10;
    spec.bgra = {1, 2, 3, 4, 1, 2, 3, 4};
    std::vector<uint8_t> bytes = tools::WriteTga(spec);
    ASSERT_EQ(bytes.size(), 18u + 5u);  // one repeat packet of 2
    bytes[18] = 0x80 | 9;  // a run of 10 over a 2-pixel image
    const quon::STgaImage* image = Load(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(image), spec.bgra);
}

// Small or noisy images need more than 1.3 times their data once coded (a 1 x 1 grey image
// takes a packet byte and its pixel): the bound is what coding every pixel alone takes.
TEST_F(TgaImages, RunLengthImagesCodedPixelByPixelLoad) {
    tools::TgaSpec spec;
    spec.width = 1;
    spec.height = 1;
    spec.imageType = 11;
    spec.bitsPerPixel = 8;
    spec.bgra = {200, 0, 0, 0};
    const quon::STgaImage* image = Load(tools::WriteTga(spec));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(image), std::vector<uint8_t>({200, 200, 200, 255}));
}

TEST_F(TgaImages, MalformedFilesGiveNoImage) {
    tools::TgaSpec good;
    good.width = 2;
    good.height = 2;
    good.bgra.assign(16, 7);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    tools::TgaSpec spec = good;
    spec.headerWidth = -1;  // 0xFFFF: a 16-bit width of -1
    cases.push_back({"width -1", tools::WriteTga(spec)});
    spec = good;
    spec.headerHeight = 0x8002;  // negative as a signed 16-bit value
    cases.push_back({"negative height", tools::WriteTga(spec)});
    std::vector<uint8_t> shortData = tools::WriteTga(good);
    shortData.resize(shortData.size() - 1);
    cases.push_back({"pixels short by one byte", shortData});
    cases.push_back({"header short", std::vector<uint8_t>(shortData.begin(), shortData.begin() + 17)});
    spec = good;
    spec.bitsPerPixel = 16;  // 5-5-5 true colour: outside the decoded subset
    cases.push_back({"16-bit true colour", tools::WriteTga(spec)});
    spec = good;
    spec.imageType = 10;
    std::vector<uint8_t> runs = tools::WriteTga(spec);
    runs.resize(runs.size() - 2);
    cases.push_back({"run-length data cut", runs});
    spec.bgra.clear();
    for (int i = 0; i < 16; ++i) spec.bgra.push_back(static_cast<uint8_t>(i * 13));
    std::vector<uint8_t> padded = tools::WriteTga(spec);
    padded.resize(padded.size() + 64, 0);  // more than coding each of 4 pixels alone takes
    cases.push_back({"run-length data past its bound", padded});
    for (const Case& c : cases) EXPECT_EQ(Load(c.bytes), nullptr) << c.what;
}

TEST_F(TgaImages, AnIndexPastTheColourMapRefusesTheImage) {
    tools::TgaSpec spec;
    spec.width = 2;
    spec.height = 1;
    spec.imageType = 1;
    spec.bitsPerPixel = 8;
    spec.bgra = {1, 2, 3, 4, 9, 9, 9, 9};
    spec.colourMap = {1, 2, 3, 4};
    std::vector<uint8_t> bytes = tools::WriteTga(spec);
    bytes.back() = 0;
    const quon::STgaImage* image = Load(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(image), std::vector<uint8_t>({1, 2, 3, 4, 1, 2, 3, 4}));
    bytes.back() = 1;  // the second pixel's index: only entry 0 exists
    EXPECT_EQ(Load(bytes), nullptr);
    spec.bitsPerPixel = 4;  // below a byte per pixel
    EXPECT_EQ(Load(tools::WriteTga(spec)), nullptr);
}

TEST(TgaFileType, IsItsCatalogueRow) {
    quon::CTgaFileTypeInfo* type = quon::GetTgaFileTypeInfo();
    const quon::STypeCatalogueStep* row = quon::FindCatalogueStep(type->GetHash());
    ASSERT_NE(row, nullptr);
    const char* name = nullptr;
    EXPECT_STREQ(*type->GetName(&name), row->Name());
    EXPECT_EQ(type->GetParentCount(), row->ParentCount());
    EXPECT_EQ(type->GetParentHash(0), row->parents[0]);
    EXPECT_EQ(type->GetParentHash(1), 0u);
}

} // namespace tga_file_test
