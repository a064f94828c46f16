// Writing and reading the save image (CSaveDataContainer::Serialize: every category of every
// block, field by field through the checked record serialisers) against two peers over the
// same bytes: memcpy of the whole image, and cereal's binary archive moving the same fields
// one element at a time (its portable-width integers) from and to a memory buffer. Ratios at
// the end: peer time / ours (above 1: ours is faster).
//
// Method: the container reads the data builder's version-39 image once (every field a
// distinct pattern value). "Write" serialises the live categories into the image buffer;
// "Read" reads that image back (scratch records, then taken over). The cereal peer walks the
// builder's description of the same image (categories 4, 1, 2, 3; blocks in id order; each
// record's fields in stored order), so it moves the same elements with the same widths.

#include "game/data/save/save_data_container.h"
#include "game/memory/app_memory_allocator.h"
#include "tools/save/save_image_writer.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>
#include <cereal/archives/binary.hpp>

#include <cstring>
#include <streambuf>
#include <vector>

namespace {

struct Setup {
    std::vector<std::byte> heapBlock = std::vector<std::byte>(std::size_t{64} << 20);
    std::vector<uint8_t> image;    // the builder's image at version 39
    std::vector<uint8_t> widths;   // the width of each stored element after the version word
    bool ok = false;
};

Setup& Prepared() {
    static Setup setup = [] {
        Setup s;
        const tools::SaveImageWriter writer;
        s.image = writer.Image(kSaveFormatVersion);
        for (const int32_t category : {4, 1, 2, 3}) {
            for (const tools::SaveBlockSpec& block : writer.Blocks()) {
                if (!(category == 4 ? block.category4 : block.categories123)) continue;
                for (uint32_t record = 0; record < block.records; ++record) {
                    for (const tools::SaveFieldSpec& field : block.fields) {
                        if (field.from > kSaveFormatVersion) continue;
                        s.widths.insert(s.widths.end(), field.count, field.width);
                    }
                }
            }
        }
        if (!GetAppHeap(0).Initialize(s.heapBlock.data(), s.heapBlock.size(), 0)) return s;
        if (!CreateSaveDataContainer()) return s;
        CSaveDataContainer* saves = SaveDataContainer();
        if (saves->GetImage() == nullptr || s.image.size() > saves->GetImageCapacity()) return s;
        std::memcpy(saves->GetImage(), s.image.data(), s.image.size());
        saves->SetImageSize(s.image.size());
        s.ok = saves->Serialize(kSaveRequestLoad);
        return s;
    }();
    return setup;
}

// A stream buffer over a fixed block of memory: cereal reads and writes it without growth.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(uint8_t* data, size_t size) {
        char* base = reinterpret_cast<char*>(data);
        setp(base, base + size);
        setg(base, base, base + size);
    }
    void Rewind() {
        setp(pbase(), epptr());
        setg(eback(), eback(), egptr());
    }
};

template <class Archive, class Move>
void WalkElements(const std::vector<uint8_t>& widths, uint8_t* bytes, Archive& archive, Move move) {
    size_t at = 0;
    for (const uint8_t width : widths) {
        switch (width) {
        case 1: move(archive, bytes + at, uint8_t{}); break;
        case 2: move(archive, bytes + at, uint16_t{}); break;
        case 4: move(archive, bytes + at, uint32_t{}); break;
        default: move(archive, bytes + at, uint64_t{}); break;
        }
        at += width;
    }
}

void BM_Memcpy(benchmark::State& state) {
    Setup& s = Prepared();
    std::vector<uint8_t> out(s.image.size());
    for (auto _ : state) {
        std::memcpy(out.data(), s.image.data(), s.image.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.image.size()));
}

void BM_CerealWrite(benchmark::State& state) {
    Setup& s = Prepared();
    std::vector<uint8_t> fields(s.image.begin() + 4, s.image.end());
    std::vector<uint8_t> out(s.image.size());
    MemoryBuffer buffer(out.data(), out.size());
    for (auto _ : state) {
        buffer.Rewind();
        std::ostream stream(&buffer);
        cereal::BinaryOutputArchive archive(stream);
        archive(int32_t{kSaveFormatVersion});
        WalkElements(s.widths, fields.data(), archive, [](auto& ar, const uint8_t* from, auto value) {
            std::memcpy(&value, from, sizeof value);
            ar(value);
        });
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.image.size()));
}

void BM_CerealRead(benchmark::State& state) {
    Setup& s = Prepared();
    std::vector<uint8_t> in = s.image;
    std::vector<uint8_t> fields(s.image.size() - 4);
    MemoryBuffer buffer(in.data(), in.size());
    for (auto _ : state) {
        buffer.Rewind();
        std::istream stream(&buffer);
        cereal::BinaryInputArchive archive(stream);
        int32_t version = 0;
        archive(version);
        WalkElements(s.widths, fields.data(), archive, [](auto& ar, uint8_t* to, auto value) {
            ar(value);
            std::memcpy(to, &value, sizeof value);
        });
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.image.size()));
}

void BM_SaveImageWrite(benchmark::State& state) {
    Setup& s = Prepared();
    if (!s.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    CSaveDataContainer* saves = SaveDataContainer();
    for (auto _ : state) {
        if (!saves->Serialize(kSaveRequestSave)) {
            state.SkipWithError("write failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.image.size()));
}

void BM_SaveImageRead(benchmark::State& state) {
    Setup& s = Prepared();
    if (!s.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    CSaveDataContainer* saves = SaveDataContainer();
    saves->Serialize(kSaveRequestSave);
    saves->SetImageSize(saves->GetSerializedSize());
    for (auto _ : state) {
        if (!saves->Serialize(kSaveRequestLoad)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.image.size()));
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CerealWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CerealRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveImageWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveImageRead)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    const bool ran = bench::RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("BM_Memcpy", "BM_SaveImageWrite", "image write: memcpy / ours");
    reporter.PrintRatio("BM_Memcpy", "BM_SaveImageRead", "image read: memcpy / ours");
    reporter.PrintRatio("BM_CerealWrite", "BM_SaveImageWrite", "image write: cereal binary archive / ours");
    reporter.PrintRatio("BM_CerealRead", "BM_SaveImageRead", "image read: cereal binary archive / ours");
    DestroySaveDataContainer();
    return ran ? 0 : 1;
}
