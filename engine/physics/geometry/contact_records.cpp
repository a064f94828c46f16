// Contact records and their mirroring.
#include "engine/physics/geometry/contact_records.h"

#include <cstring>
#include <utility>

namespace jxgl {

void ContactManifoldPrepare(ContactManifold& manifold) {
    std::memset(&manifold, 0, sizeof(manifold));
    for (CollisionContact& c : manifold.contacts) {
        c.pointA.w = 1.0f;
        c.pointB.w = 1.0f;
    }
}

namespace contact_records {

// Sign bit flip, so a zero component becomes -0 and back.
float FlipSign(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    bits ^= 0x80000000u;
    std::memcpy(&v, &bits, sizeof(bits));
    return v;
}

} // namespace contact_records

void FlipContact(CollisionContact& contact) {
    std::swap(contact.pointA, contact.pointB);
    std::swap(contact.featureA, contact.featureB);
    contact.normal.x = contact_records::FlipSign(contact.normal.x);
    contact.normal.y = contact_records::FlipSign(contact.normal.y);
    contact.normal.z = contact_records::FlipSign(contact.normal.z);
}

} // namespace jxgl
