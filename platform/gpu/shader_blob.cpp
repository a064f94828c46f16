// Reading and writing the compiled-program container (layout in shader_blob.h). The reader
// checks every count against the bytes left before it reads, so a damaged container is
// refused with a reason and never read past its end.

#include "platform/gpu/shader_blob.h"

#include <algorithm>
#include <cstring>

namespace platform::gpu {

namespace shader_blob_detail {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool U32(uint32_t& value) {
        if (m_size - m_pos < 4) return Fail("truncated");
        std::memcpy(&value, m_data + m_pos, 4);
        m_pos += 4;
        return true;
    }
    bool Str(std::string& value) {
        if (m_size - m_pos < 2) return Fail("truncated name");
        uint16_t length = 0;
        std::memcpy(&length, m_data + m_pos, 2);
        m_pos += 2;
        if (m_size - m_pos < length) return Fail("name past the end");
        value.assign(reinterpret_cast<const char*>(m_data + m_pos), length);
        m_pos += length;
        return true;
    }
    /// A count whose items take at least `minItemBytes` each must fit the bytes left.
    bool Count(uint32_t& count, size_t minItemBytes) {
        if (!U32(count)) return false;
        if (count > (m_size - m_pos) / minItemBytes) return Fail("count larger than the data");
        return true;
    }
    bool Fail(const char* reason) {
        if (m_error == nullptr) m_error = reason;
        return false;
    }
    size_t Left() const { return m_size - m_pos; }
    const char* Error() const { return m_error; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    const char* m_error = nullptr;
};

bool ReadSignature(Reader& r, std::vector<SignatureElement>& out) {
    uint32_t count = 0;
    if (!r.Count(count, 18)) return false;
    out.resize(count);
    for (SignatureElement& e : out) {
        if (!r.Str(e.semantic) || !r.U32(e.semanticIndex) || !r.U32(e.reg) || !r.U32(e.componentType) ||
            !r.U32(e.mask)) {
            return false;
        }
    }
    return true;
}

bool ReadReflection(Reader& r, ShaderReflection& out) {
    uint32_t bufferCount = 0;
    if (!r.Count(bufferCount, 14)) return false;
    out.constantBuffers.resize(bufferCount);
    for (ShaderConstantBuffer& b : out.constantBuffers) {
        uint32_t variableCount = 0;
        if (!r.Str(b.name) || !r.U32(b.size) || !r.U32(b.bindPoint) || !r.Count(variableCount, 18)) return false;
        b.variables.resize(variableCount);
        for (ShaderVariable& v : b.variables) {
            if (!r.Str(v.name) || !r.U32(v.offset) || !r.U32(v.size) || !r.U32(v.elements) || !r.U32(v.flags)) {
                return false;
            }
        }
    }
    uint32_t bindingCount = 0;
    if (!r.Count(bindingCount, 18)) return false;
    out.bindings.resize(bindingCount);
    for (ShaderBinding& b : out.bindings) {
        if (!r.Str(b.name) || !r.U32(b.type) || !r.U32(b.bindPoint) || !r.U32(b.bindCount) || !r.U32(b.dimension)) {
            return false;
        }
    }
    if (!ReadSignature(r, out.inputs) || !ReadSignature(r, out.outputs)) return false;
    return r.U32(out.outputControlPoints) && r.U32(out.threadGroup[0]) && r.U32(out.threadGroup[1]) &&
           r.U32(out.threadGroup[2]) && r.U32(out.streamOutElements);
}

class Writer {
public:
    void U32(uint32_t v) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &v, 4);
    }
    void Str(const std::string& s) {
        const uint16_t length = static_cast<uint16_t>(s.size() > 0xFFFF ? 0xFFFF : s.size());
        const size_t at = bytes.size();
        bytes.resize(at + 2 + length);
        std::memcpy(bytes.data() + at, &length, 2);
        std::memcpy(bytes.data() + at + 2, s.data(), length);
    }
    void Pad() {
        while (bytes.size() % 4 != 0) bytes.push_back(0);
    }
    std::vector<uint8_t> bytes;
};

void WriteSignature(Writer& w, const std::vector<SignatureElement>& elements) {
    w.U32(static_cast<uint32_t>(elements.size()));
    for (const SignatureElement& e : elements) {
        w.Str(e.semantic);
        w.U32(e.semanticIndex);
        w.U32(e.reg);
        w.U32(e.componentType);
        w.U32(e.mask);
    }
}

} // namespace shader_blob_detail

bool ParseShaderBlob(const void* data, size_t size, ShaderReflection* out, std::string* error) {
    using shader_blob_detail::Reader;
    auto fail = [&](const char* reason) {
        if (error != nullptr) *error = reason;
        return false;
    };
    if (data == nullptr || out == nullptr) return fail("no container");
    const auto* bytes = static_cast<const uint8_t*>(data);
    Reader header(bytes, size);
    uint32_t magic = 0, version = 0, stage = 0, chunkCount = 0;
    if (!header.U32(magic) || !header.U32(version) || !header.U32(stage) || !header.U32(chunkCount)) {
        return fail("truncated header");
    }
    if (magic != kShaderBlobMagic) return fail("not a program container");
    if (version != kShaderBlobVersion) return fail("unknown container version");
    if (stage >= static_cast<uint32_t>(kShaderStageCount)) return fail("stage outside 0..5");

    ShaderReflection result;
    result.stage = static_cast<ShaderStage>(stage);
    bool haveCode = false, haveReflection = false;
    size_t pos = 16;
    for (uint32_t i = 0; i < chunkCount; ++i) {
        if (size - pos < 8) return fail("truncated chunk header");
        uint32_t tag = 0, chunkSize = 0;
        std::memcpy(&tag, bytes + pos, 4);
        std::memcpy(&chunkSize, bytes + pos + 4, 4);
        pos += 8;
        if (chunkSize > size - pos) return fail("chunk past the end");
        const uint8_t* chunk = bytes + pos;
        if (tag == kShaderChunkCode) {
            result.code.assign(chunk, chunk + chunkSize);
            haveCode = true;
        } else if (tag == kShaderChunkReflection) {
            Reader r(chunk, chunkSize);
            if (!shader_blob_detail::ReadReflection(r, result)) {
                return fail(r.Error() != nullptr ? r.Error() : "bad reflection");
            }
            haveReflection = true;
        }
        const size_t padded = (static_cast<size_t>(chunkSize) + 3) & ~static_cast<size_t>(3);
        pos += padded > size - pos ? size - pos : padded;
    }
    if (!haveCode) return fail("no code chunk");
    if (!haveReflection) return fail("no reflection chunk");
    *out = std::move(result);
    return true;
}

std::vector<uint8_t> WriteShaderBlob(const ShaderReflection& reflection) {
    shader_blob_detail::Writer refl;
    refl.U32(static_cast<uint32_t>(reflection.constantBuffers.size()));
    for (const ShaderConstantBuffer& b : reflection.constantBuffers) {
        refl.Str(b.name);
        refl.U32(b.size);
        refl.U32(b.bindPoint);
        refl.U32(static_cast<uint32_t>(b.variables.size()));
        for (const ShaderVariable& v : b.variables) {
            refl.Str(v.name);
            refl.U32(v.offset);
            refl.U32(v.size);
            refl.U32(v.elements);
            refl.U32(v.flags);
        }
    }
    refl.U32(static_cast<uint32_t>(reflection.bindings.size()));
    for (const ShaderBinding& b : reflection.bindings) {
        refl.Str(b.name);
        refl.U32(b.type);
        refl.U32(b.bindPoint);
        refl.U32(b.bindCount);
        refl.U32(b.dimension);
    }
    shader_blob_detail::WriteSignature(refl, reflection.inputs);
    shader_blob_detail::WriteSignature(refl, reflection.outputs);
    refl.U32(reflection.outputControlPoints);
    for (uint32_t g : reflection.threadGroup) refl.U32(g);
    refl.U32(reflection.streamOutElements);

    shader_blob_detail::Writer w;
    w.U32(kShaderBlobMagic);
    w.U32(kShaderBlobVersion);
    w.U32(static_cast<uint32_t>(reflection.stage));
    w.U32(2);
    w.U32(kShaderChunkCode);
    w.U32(static_cast<uint32_t>(reflection.code.size()));
    w.bytes.insert(w.bytes.end(), reflection.code.begin(), reflection.code.end());
    w.Pad();
    w.U32(kShaderChunkReflection);
    w.U32(static_cast<uint32_t>(refl.bytes.size()));
    w.bytes.insert(w.bytes.end(), refl.bytes.begin(), refl.bytes.end());
    w.Pad();
    return w.bytes;
}

uint64_t ShaderInputSignatureHash(const void* data, size_t size) {
    ShaderReflection reflection;
    if (!ParseShaderBlob(data, size, &reflection, nullptr)) return 0;
    // FNV-1a over the signature's fields.
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
    };
    for (const SignatureElement& e : reflection.inputs) {
        mix(e.semantic.data(), e.semantic.size());
        mix(&e.semanticIndex, 4);
        mix(&e.reg, 4);
        mix(&e.componentType, 4);
        mix(&e.mask, 4);
    }
    return hash == 0 ? 1 : hash;
}

void AdoptLinkedReflection(const ShaderReflection& linked, ShaderReflection* reflection) {
    reflection->constantBuffers = linked.constantBuffers;
    std::vector<ShaderBinding> bindings;
    for (const ShaderBinding& b : linked.bindings) {
        if (b.type == kBindingConstantBuffer) bindings.push_back(b);
    }
    for (const ShaderBinding& b : reflection->bindings) {
        if (b.type != kBindingConstantBuffer) bindings.push_back(b);
    }
    reflection->bindings = std::move(bindings);
    if (reflection->stage == ShaderStage::Compute) std::copy(linked.threadGroup, linked.threadGroup + 3, reflection->threadGroup);
}

} // namespace platform::gpu
