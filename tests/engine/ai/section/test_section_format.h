#pragma once
// A small section-container format for the container's tests and fuzz target, "TSET": the
// size information holds u32 counts {records, bytes} after its head (24 bytes); the block is
// records x 16 bytes (aligned 16), then the bytes. Sections "DATA" copy their payload into
// the block, "HALF" copy half of it, "GRAB" ask for 4 bytes more than they hold, "BAD!"
// fail; other tags are unknown. The tags met are kept in order.

#include "engine/ai/section/section_container.h"
#include "engine/file/stream/input_stream.h"
#include "tools/ai/section_container_writer.h"

#include <cstring>
#include <vector>

namespace test {

class CTestSectionFormat final : public jxgl::ISectionContainerFormat {
public:
    uint32_t GetMagic() const override { return tools::FourCCWord("TSET"); }
    uint32_t GetSizeInfoHeadSize() const override { return 24; }
    bool ComputeBlockSize(const uint8_t* head, uint64_t* blockSize) override {
        uint32_t records = 0, bytes = 0;
        std::memcpy(&records, head + 16, 4);
        std::memcpy(&bytes, head + 20, 4);
        const jxgl::SSectionBlockPart parts[2] = {{records, 16, 16}, {bytes, 1, 1}};
        return jxgl::SectionBlockSize(parts, 2, blockSize);
    }
    jxgl::ESectionRead ReadSection(const jxgl::SectionHead& head, jxgl::IInputStream& body,
                                   jxgl::CSectionBlockWriter& writer) override {
        using jxgl::ESectionRead;
        order.push_back(head.tag);
        const uint64_t payload = head.size - 16;
        uint64_t wanted = 0;
        if (head.tag == tools::FourCCWord("DATA")) {
            wanted = payload;
        } else if (head.tag == tools::FourCCWord("HALF")) {
            wanted = payload / 2;
        } else if (head.tag == tools::FourCCWord("GRAB")) {
            wanted = payload + 4;
        } else if (head.tag == tools::FourCCWord("BAD!")) {
            return ESectionRead::Failed;
        } else {
            return ESectionRead::Unknown;
        }
        return writer.CopyFrom(body, wanted) ? ESectionRead::Read : ESectionRead::Failed;
    }
    std::vector<uint32_t> order;
};

} // namespace test
