// G1CO collision file writer.
#include "tools/physics/collision_file_writer.h"

#include "tools/base/binary_writer.h"

namespace tools {

CollisionPrimitive CollisionBox(const float (&centre)[3], const float (&half)[3]) {
    CollisionPrimitive p;
    p.kind = 0;
    for (int i = 0; i < 3; ++i) p.centre[i] = centre[i], p.halfExtents[i] = half[i];
    return p;
}

CollisionPrimitive CollisionSphere(const float (&centre)[3], float radius) {
    CollisionPrimitive p;
    p.kind = 1;
    for (int i = 0; i < 3; ++i) p.centre[i] = centre[i];
    p.radius = radius;
    return p;
}

CollisionPrimitive CollisionAxisShape(uint8_t kind, const float (&centre)[3], float halfLength, float radius) {
    CollisionPrimitive p;
    p.kind = kind;
    for (int i = 0; i < 3; ++i) p.centre[i] = centre[i];
    p.axes[0][0] = 0.0f;
    p.axes[0][1] = 1.0f;
    p.halfLength = halfLength;
    p.radius = radius;
    return p;
}

std::vector<uint8_t> BuildCollisionFile(const CollisionFileSpec& spec) {
    BinaryWriter w;
    w.FourCC(spec.magic);
    w.U32(spec.version);
    w.U8(0);
    w.U8(spec.skip);
    w.U8(uint8_t(spec.count >= 0 ? spec.count : int(spec.primitives.size())));
    w.U8(spec.contentType);
    w.U32(0);  // size, patched below
    for (uint8_t i = 0; i < spec.skip; ++i) w.U8(0);
    if (spec.contentType == 1 || spec.contentType == 2) {
        for (uint8_t b : spec.blob) w.U8(b);
    } else {
        for (const CollisionPrimitive& p : spec.primitives) w.U8(p.kind);
        auto vec = [&w](const float (&v)[4]) {
            for (float f : v) w.F32(f);
        };
        for (const CollisionPrimitive& p : spec.primitives) {
            switch (p.kind) {
            case 0:
                vec(p.centre);
                for (const auto& axis : p.axes) vec(axis);
                vec(p.halfExtents);
                break;
            case 1:
                vec(p.centre);
                w.F32(p.radius);
                break;
            case 2:
            case 3:
                vec(p.centre);
                vec(p.axes[0]);
                w.F32(p.halfLength);
                w.F32(p.radius);
                break;
            default: break;
            }
        }
    }
    w.PatchU32(12, uint32_t(spec.sizeOverride >= 0 ? uint64_t(spec.sizeOverride) : w.Data().size()));
    return w.Data();
}

} // namespace tools
