// Feeds arbitrary arguments, handles, indices, counts and strides to every math host-function
// body through a real host call: a run holds vector, decimal and object arrays of varied
// sizes, the input picks a body and its argument values (integers near real handles and
// small indices, decimals including NaN and infinities, booleans, a struct reference), a
// small assembled script pushes them and calls the body. An element outside an array shows
// up under the address sanitizer; a body that faults the call or pushes more than it
// answers is caught by the evaluator.

#include "engine/core/base/float_vector4.h"
#include "engine/script/math/install_math_host_functions.h"
#include "engine/script/vm/byte_reader.h"
#include "engine/script/vm/call_arena.h"
#include "engine/script/vm/environment.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/vm/instance.h"
#include "engine/script/vm/program.h"
#include "engine/core/memory/memory_allocator.h"
#include "tools/script/script_assembler.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return static_cast<int32_t>(v);
    }
};

const std::vector<quon::script_math::SMathHostFunction>& Bodies() {
    static const std::vector<quon::script_math::SMathHostFunction> bodies = quon::script_math::MathHostFunctions();
    return bodies;
}

// An IntegerArray-shaped struct global (Size and 32 integers) for reference arguments.
std::string StructGlobal(int32_t size) {
    std::string text = ".global st struct:34\n.global - int:" + std::to_string(size) + "\n.global - array:32\n";
    for (int i = 0; i < 32; ++i) text += ".global - int:" + std::to_string(i % 5) + "\n";
    return text;
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", v);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const auto& bodies = Bodies();
    const uint32_t pick = (uint32_t{in.Byte()} << 8 | in.Byte()) % bodies.size();

    std::vector<jxgl::S_FLOAT_VECTOR4> bytes(2048);
    zor::ScriptRunRecord run;
    zor::CScriptCallArena arena(nullptr, bytes.data(), bytes.size() * sizeof(jxgl::S_FLOAT_VECTOR4), &run, 32);
    std::vector<int32_t> handles;
    void* objects[2] = {nullptr, nullptr};
    for (uint32_t type : {3u, 3u, 4u, 3u, 4u, 1u}) {
        const uint32_t count = in.Byte() % 24;
        void* source = type == 1 ? objects : nullptr;
        handles.push_back(zor::HandleOf(
            &run, zor::CreateHandleArray(&run, {source, zor::MakeHandleTypeCode(type, type == 1 ? 2 : count)}, true)));
    }

    std::string listing = ".global host native:0\n.export host 2\n" + StructGlobal(in.Byte() % 40 - 4) + "Mark\n";
    const uint32_t argumentCount = in.Byte() % 20;
    for (uint32_t i = 0; i < argumentCount; ++i) {
        const uint8_t kind = in.Byte();
        switch (kind % 8) {
        case 0: listing += "PushIntConstant " + std::to_string(in.Word()) + "\n"; break;
        case 1:
        case 2: listing += "PushIntConstant " + std::to_string(handles[kind / 8 % handles.size()]) + "\n"; break;
        case 3: listing += "PushIntConstant " + std::to_string(static_cast<int8_t>(in.Byte()) % 40) + "\n"; break;
        case 4: {
            static const float kSpecial[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e30f, -1e38f,
                                             std::bit_cast<float>(0x7F800000u), std::bit_cast<float>(0x7FC00000u)};
            listing += "PushDecimalConstant 0x" + Hex(std::bit_cast<uint32_t>(kSpecial[in.Byte() % 9])) + "\n";
            break;
        }
        case 5: listing += "PushDecimalConstant 0x" + Hex(static_cast<uint32_t>(in.Word())) + "\n"; break;
        case 6: listing += in.Byte() & 1 ? "PushTrue\n" : "PushFalse\n"; break;
        default: listing += "PushVarRef st\n"; break;
        }
    }
    listing += "Call host\n";

    tools::ScriptAssembler assembler;
    if (!assembler.Assemble(listing)) return 0;
    const std::vector<uint8_t>& image = assembler.Image();

    std::vector<uint8_t> heapBlock(size_t{4} << 20);
    jxgl::CMemoryAllocator heap;
    if (!heap.Initialize(heapBlock.data(), heapBlock.size(), 4, 4, 16)) return 0;
    zor::CEnvironment* env = zor::CEnvironment::Create(&heap);
    zor::ProgramCreateInfo pi;
    pi.allocator = &heap;
    pi.environment = env;
    pi.linkCapacity = 8;
    pi.remapCapacity = 32;
    zor::CProgram* program = env != nullptr ? zor::CProgram::Create(pi) : nullptr;
    zor::CMemoryByteReader* reader =
        program != nullptr ? zor::CMemoryByteReader::Create({&heap, image.data(), image.size()}) : nullptr;
    const bool loaded = reader != nullptr && program->Load(reader);
    if (reader != nullptr) reader->Destroy();
    zor::CInstance* instance = nullptr;
    zor::CEvaluator* evaluator = nullptr;
    if (loaded) {
        zor::InstanceCreateInfo ii;
        ii.allocator = &heap;
        ii.program = program;
        ii.callbackCapacity = 8;
        ii.extraSlotCount = 256;
        instance = zor::CInstance::Create(ii);
        zor::EvaluatorCreateInfo ei;
        ei.allocator = &heap;
        ei.environment = env;
        ei.valueCapacity = 64;
        evaluator = zor::CEvaluator::Create(ei);
        zor::HostFunctionBinding binding;
        binding.callback = bodies[pick].body;
        binding.name = "host";
        if (instance != nullptr && evaluator != nullptr && evaluator->Bind(program, instance) &&
            evaluator->RegisterHostFunction(binding)) {
            evaluator->SetUserData(&run);
            evaluator->Run();
        }
    }
    if (evaluator != nullptr) evaluator->Destroy();
    if (instance != nullptr) instance->Destroy();
    if (program != nullptr) program->Destroy();
    if (env != nullptr) env->Destroy();
    heap.Detach();
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    // One seed per body: arrays of 8 elements, a count of 2 and handle, index pairs.
    for (size_t i = 0; i < Bodies().size(); ++i) {
        std::vector<uint8_t> seed = {uint8_t(i >> 8), uint8_t(i), 8, 8, 8, 8, 8, 0, 5, 16};
        seed.insert(seed.end(), {3, 2});                         // count 2
        for (int pair = 0; pair < 7; ++pair) seed.insert(seed.end(), {uint8_t(1 + 8 * (pair % 5)), 3, 0});
        seeds->push_back(seed);
    }
}
