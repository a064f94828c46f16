// Stream-output declarations turned into GLSL capture outputs and transform-feedback
// varyings (see gl_stream_output.h).

#include "platform/gpu/gl_stream_output.h"

#include <strings.h>

#include <algorithm>

namespace platform::gpu {

namespace gl_stream_output_detail {

/// The GLSL type of `count` components of a component type (1 uint, 2 sint, else float).
std::string CaptureType(uint32_t componentType, uint32_t count) {
    const char* scalar = componentType == 1 ? "uint" : componentType == 2 ? "int" : "float";
    if (count == 1) return scalar;
    const char* vector = componentType == 1 ? "uvec" : componentType == 2 ? "ivec" : "vec";
    return vector + std::to_string(count);
}

/// Components an output's mask covers (up to its highest written one).
uint32_t MaskComponents(uint32_t mask) {
    uint32_t n = 0;
    for (uint32_t c = 0; c < 4; ++c) {
        if ((mask & (1u << c)) != 0) n = c + 1;
    }
    return n;
}

/// Appends skipped components (gl_SkipComponents1..4) to a varying list.
void Skip(std::vector<std::string>& varyings, uint32_t components) {
    while (components > 0) {
        const uint32_t n = std::min(components, 4u);
        varyings.push_back("gl_SkipComponents" + std::to_string(n));
        components -= n;
    }
}

} // namespace gl_stream_output_detail

bool PlanStreamOutput(const std::string& source, const ShaderReflection& reflection,
                      const std::vector<GlslOutput>& outputs, const StreamOutEntry* entries, uint32_t count,
                      const uint32_t* strides, uint32_t strideCount, GlStreamOutPlan* plan) {
    using namespace gl_stream_output_detail;
    *plan = GlStreamOutPlan{};
    const auto refuse = [plan](std::string why) {
        plan->error = std::move(why);
        return false;
    };
    struct Capture {
        std::string name, expression, type;
        uint32_t stream = 0;
    };
    std::vector<Capture> captures;
    std::vector<std::string> perSlot[4];
    uint32_t slotComponents[4] = {};
    int32_t slotStream[4] = {-1, -1, -1, -1};
    uint32_t lastSlot = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const StreamOutEntry& e = entries[i];
        if (e.outputSlot >= 4 || e.stream >= 4 || e.componentCount == 0 || e.startComponent + e.componentCount > 4) {
            return refuse("entry " + std::to_string(i) + " is past the limits of a declaration");
        }
        lastSlot = std::max<uint32_t>(lastSlot, e.outputSlot);
        slotComponents[e.outputSlot] += e.componentCount;
        if (e.semanticName == nullptr) {
            Skip(perSlot[e.outputSlot], e.componentCount);
            continue;
        }
        if (slotStream[e.outputSlot] >= 0 && slotStream[e.outputSlot] != static_cast<int32_t>(e.stream)) {
            return refuse("buffer " + std::to_string(e.outputSlot) + " takes elements of two streams");
        }
        slotStream[e.outputSlot] = static_cast<int32_t>(e.stream);
        const std::string semantic = e.semanticName + (e.semanticIndex != 0 ? std::to_string(e.semanticIndex) : std::string());
        std::string variable;
        uint32_t components = 4, componentType = 3;
        if (strcasecmp(e.semanticName, "SV_Position") == 0 && e.semanticIndex == 0) {
            variable = "gl_Position";
        } else {
            const SignatureElement* found = nullptr;
            for (const SignatureElement& o : reflection.outputs) {
                if (o.semanticIndex == e.semanticIndex && strcasecmp(o.semantic.c_str(), e.semanticName) == 0) found = &o;
            }
            if (found == nullptr) return refuse("the program has no output " + semantic);
            for (const GlslOutput& o : outputs) {
                if (o.location == static_cast<int32_t>(found->reg)) variable = o.name;
            }
            if (variable.empty() || variable.find_first_of(".[") != std::string::npos) {
                return refuse("output " + semantic + " is no plain GLSL output at location " + std::to_string(found->reg));
            }
            components = MaskComponents(found->mask);
            componentType = found->componentType;
        }
        if (e.startComponent + e.componentCount > components) {
            return refuse("output " + semantic + " has " + std::to_string(components) + " components");
        }
        static const char kSwizzle[] = "xyzw";
        Capture c;
        c.name = "ivStreamOut" + std::to_string(i);
        c.expression = variable + "." + std::string(kSwizzle + e.startComponent, e.componentCount);
        c.type = CaptureType(componentType, e.componentCount);
        c.stream = e.stream;
        captures.push_back(c);
        perSlot[e.outputSlot].push_back(c.name);
    }
    for (uint32_t slot = 0; slot <= lastSlot && count > 0; ++slot) {
        const uint32_t stride = slot < strideCount && strides != nullptr ? strides[slot] : 0;
        if (stride != 0 && slotComponents[slot] * 4 > stride) {
            return refuse("buffer " + std::to_string(slot) + " takes more than its stride of " + std::to_string(stride) + " bytes");
        }
        if (slot > 0) plan->varyings.push_back("gl_NextBuffer");
        plan->varyings.insert(plan->varyings.end(), perSlot[slot].begin(), perSlot[slot].end());
        if (stride > slotComponents[slot] * 4) Skip(plan->varyings, (stride - slotComponents[slot] * 4) / 4);
    }

    // The capture outputs go after the #version line (and any #extension lines after it);
    // emitting a vertex copies each capture of the stream first.
    const size_t version = source.find("#version");
    if (version == std::string::npos) return refuse("the GLSL has no #version line");
    size_t at = source.find('\n', version);
    while (at != std::string::npos && source.compare(at + 1, 10, "#extension") == 0) at = source.find('\n', at + 1);
    if (at == std::string::npos) return refuse("the GLSL ends after its #version line");
    std::string added = "\n";
    std::string copies[4];
    for (const Capture& c : captures) {
        if (c.stream != 0) added += "layout(stream = " + std::to_string(c.stream) + ") ";
        added += "out " + c.type + " " + c.name + ";\n";
        copies[c.stream] += c.name + " = " + c.expression + "; ";
    }
    added += "#define EmitVertex() do { " + copies[0] + "EmitVertex(); } while (false)\n";
    added += "#define EmitStreamVertex(s) do { ";
    for (uint32_t s = 0; s < 4; ++s) {
        if (!copies[s].empty()) added += "if ((s) == " + std::to_string(s) + ") { " + copies[s] + "} ";
    }
    added += "EmitStreamVertex(s); } while (false)\n";
    // Compile logs keep the program's own line numbers.
    added += "#line " + std::to_string(std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at) + 1, '\n') + 1) + "\n";
    plan->source = source.substr(0, at + 1) + added + source.substr(at + 1);
    return true;
}

} // namespace platform::gpu
