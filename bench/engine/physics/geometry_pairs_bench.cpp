// Pair queries of the geometry library against the peer libraries on the same pairs: overlap
// and distance against the peer collision library's collide and distance calls (box–box,
// box–sphere, capsule–capsule, box–triangle), penetration by the portal solver against the
// peer portal-refinement library's penetration call, and ray casts against plain scalar
// ray–triangle and ray–box (slab) code.
//
// Method: 256 random pairs per family (fixed seed, about half overlapping), built once; one
// iteration answers every pair. Ratios are peer time / ours, so above 1 means ours is faster.

#include "bench/support/bench_support.h"
#include "engine/physics/geometry/box_overlap.h"
#include "engine/physics/geometry/box_triangle.h"
#include "engine/physics/geometry/portal_solver.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/ray_cast.h"
#include "engine/physics/geometry/support_shape.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if IRONVALE_HAVE_FCL
#include <fcl/fcl.h>
#endif
#if IRONVALE_HAVE_CCD
#include <ccd/ccd.h>
#endif

namespace geometry_pairs_bench {

using jxgl::S_FLOAT_VECTOR4;
constexpr int kPairs = 256;

// A primitive of one pair, in every form the benchmarks need.
struct Prim {
    enum Kind { kBox, kSphere, kCapsule, kTriangle } kind;
    jxgl::Obb box{};
    jxgl::Sphere sphere{};
    jxgl::Capsule capsule{};
    jxgl::Triangle triangle{};
    std::unique_ptr<jxgl::CSupportShape> support;
};

struct Family {
    const char* name;
    std::vector<std::pair<Prim, Prim>> pairs;
};

std::mt19937& Rng() {
    static std::mt19937 rng(1234);
    return rng;
}
float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(Rng()); }
S_FLOAT_VECTOR4 Point(float r) { return {Uniform(-r, r), Uniform(-r, r), Uniform(-r, r), 0.0f}; }
S_FLOAT_VECTOR4 Unit() {
    for (;;) {
        const S_FLOAT_VECTOR4 v = Point(1.0f);
        const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (l > 0.1f && l <= 1.0f) return {v.x / l, v.y / l, v.z / l, 0.0f};
    }
}
S_FLOAT_VECTOR4 Rotation() {
    const S_FLOAT_VECTOR4 a = Unit();
    const float t = Uniform(-3.0f, 3.0f);
    return {a.x * std::sin(t / 2), a.y * std::sin(t / 2), a.z * std::sin(t / 2), std::cos(t / 2)};
}

// The support shape reads the record in place: bind it once the pair has its final address.
void Bind(Prim& p) {
    switch (p.kind) {
    case Prim::kBox: p.support = std::make_unique<jxgl::CObbSupport>(&p.box); break;
    case Prim::kSphere: p.support = std::make_unique<jxgl::CSphereSupport>(&p.sphere); break;
    case Prim::kCapsule: p.support = std::make_unique<jxgl::CCapsuleSupport>(&p.capsule); break;
    case Prim::kTriangle: p.support = std::make_unique<jxgl::CTriangleSupport>(&p.triangle); break;
    }
}

Prim Make(Prim::Kind kind) {
    Prim p{};
    p.kind = kind;
    switch (kind) {
    case Prim::kBox:
        jxgl::ObbSetFromRotation(p.box, Point(1.5f), Rotation(), {Uniform(0.3f, 1.0f), Uniform(0.3f, 1.0f), Uniform(0.3f, 1.0f), 0});
        break;
    case Prim::kSphere:
        p.sphere = {Point(1.5f), Uniform(0.3f, 1.0f)};
        break;
    case Prim::kCapsule:
        p.capsule.centre = Point(1.5f);
        p.capsule.axis = Unit();
        p.capsule.halfLength = Uniform(0.2f, 1.0f);
        p.capsule.radius = Uniform(0.2f, 0.6f);
        break;
    case Prim::kTriangle:
        p.triangle = jxgl::TriangleFromPoints(Point(2.0f), Point(2.0f), Point(2.0f));
        break;
    }
    return p;
}

std::vector<Family>& Families() {
    static std::vector<Family> families = [] {
        std::vector<Family> out;
        const std::pair<const char*, std::array<Prim::Kind, 2>> kinds[] = {
            {"box_box", {Prim::kBox, Prim::kBox}},
            {"box_sphere", {Prim::kBox, Prim::kSphere}},
            {"capsule_capsule", {Prim::kCapsule, Prim::kCapsule}},
            {"box_triangle", {Prim::kBox, Prim::kTriangle}},
        };
        for (const auto& [name, k] : kinds) {
            Family f{name, {}};
            for (int i = 0; i < kPairs; ++i) f.pairs.emplace_back(Make(k[0]), Make(k[1]));
            out.push_back(std::move(f));
        }
        for (Family& f : out)
            for (auto& [a, b] : f.pairs) Bind(a), Bind(b);
        return out;
    }();
    return families;
}

// --- ours ---------------------------------------------------------------------------------------

bool OurOverlap(const Prim& a, const Prim& b) {
    if (a.kind == Prim::kBox && b.kind == Prim::kBox) return jxgl::ObbOverlapsObb(a.box, b.box);
    if (a.kind == Prim::kBox && b.kind == Prim::kTriangle) return jxgl::ObbOverlapsTriangle(a.box, b.triangle);
    jxgl::CPortalSolver solver;
    solver.Begin(a.support.get(), b.support.get());
    return solver.Overlaps();
}

void BM_Ours_Overlap(benchmark::State& state) {
    const Family& f = Families()[state.range(0)];
    for (auto _ : state)
        for (const auto& [a, b] : f.pairs) benchmark::DoNotOptimize(OurOverlap(a, b));
    state.SetLabel(f.name);
}

void BM_Ours_Distance(benchmark::State& state) {
    const Family& f = Families()[state.range(0)];
    for (auto _ : state) {
        for (const auto& [a, b] : f.pairs) {
            jxgl::CPortalSolver solver;
            solver.Begin(a.support.get(), b.support.get());
            benchmark::DoNotOptimize(solver.FindClosestPoints());
            benchmark::DoNotOptimize(solver.pointA);
        }
    }
    state.SetLabel(f.name);
}

void BM_Ours_Penetration(benchmark::State& state) {
    const Family& f = Families()[state.range(0)];
    for (auto _ : state) {
        for (const auto& [a, b] : f.pairs) {
            jxgl::CPortalSolver solver;
            solver.Begin(a.support.get(), b.support.get());
            S_FLOAT_VECTOR4 normal;
            benchmark::DoNotOptimize(solver.Penetrate(&normal));
            benchmark::DoNotOptimize(normal);
        }
    }
    state.SetLabel(f.name);
}

BENCHMARK(BM_Ours_Overlap)->DenseRange(0, 3);
BENCHMARK(BM_Ours_Distance)->DenseRange(0, 3);
BENCHMARK(BM_Ours_Penetration)->DenseRange(0, 3);

#if IRONVALE_HAVE_FCL
// --- the peer collision library -----------------------------------------------------------------

std::shared_ptr<fcl::CollisionObjectd> PeerObject(const Prim& p) {
    fcl::Transform3d pose = fcl::Transform3d::Identity();
    std::shared_ptr<fcl::CollisionGeometryd> geometry;
    switch (p.kind) {
    case Prim::kBox: {
        Eigen::Matrix3d r;
        for (int k = 0; k < 3; ++k) r.col(k) = Eigen::Vector3d(p.box.axis[k].x, p.box.axis[k].y, p.box.axis[k].z);
        pose.linear() = r;
        pose.translation() = Eigen::Vector3d(p.box.centre.x, p.box.centre.y, p.box.centre.z);
        geometry = std::make_shared<fcl::Boxd>(2.0 * p.box.halfExtents.x, 2.0 * p.box.halfExtents.y, 2.0 * p.box.halfExtents.z);
        break;
    }
    case Prim::kSphere:
        pose.translation() = Eigen::Vector3d(p.sphere.centre.x, p.sphere.centre.y, p.sphere.centre.z);
        geometry = std::make_shared<fcl::Sphered>(p.sphere.radius);
        break;
    case Prim::kCapsule:
        pose.linear() = Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d::UnitZ(),
                                                           Eigen::Vector3d(p.capsule.axis.x, p.capsule.axis.y, p.capsule.axis.z))
                            .toRotationMatrix();
        pose.translation() = Eigen::Vector3d(p.capsule.centre.x, p.capsule.centre.y, p.capsule.centre.z);
        geometry = std::make_shared<fcl::Capsuled>(p.capsule.radius, 2.0 * p.capsule.halfLength);
        break;
    case Prim::kTriangle: {
        const auto v = [](const S_FLOAT_VECTOR4& q) { return Eigen::Vector3d(q.x, q.y, q.z); };
        // A one-triangle mesh: the peer has no box–triangle primitive pair.
        auto mesh = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
        mesh->beginModel();
        mesh->addTriangle(v(p.triangle.a), v(p.triangle.b), v(p.triangle.c));
        mesh->endModel();
        geometry = mesh;
        break;
    }
    }
    return std::make_shared<fcl::CollisionObjectd>(geometry, pose);
}

std::vector<std::pair<std::shared_ptr<fcl::CollisionObjectd>, std::shared_ptr<fcl::CollisionObjectd>>>& PeerPairs(int family) {
    static std::vector<std::vector<std::pair<std::shared_ptr<fcl::CollisionObjectd>, std::shared_ptr<fcl::CollisionObjectd>>>> all;
    if (all.empty()) {
        for (const Family& f : Families()) {
            all.emplace_back();
            for (const auto& [a, b] : f.pairs) all.back().emplace_back(PeerObject(a), PeerObject(b));
        }
    }
    return all[family];
}

void BM_Peer_Overlap(benchmark::State& state) {
    auto& pairs = PeerPairs(int(state.range(0)));
    const fcl::CollisionRequestd request;
    for (auto _ : state) {
        for (const auto& [a, b] : pairs) {
            fcl::CollisionResultd result;
            benchmark::DoNotOptimize(fcl::collide(a.get(), b.get(), request, result));
        }
    }
    state.SetLabel(Families()[state.range(0)].name);
}

void BM_Peer_Distance(benchmark::State& state) {
    auto& pairs = PeerPairs(int(state.range(0)));
    fcl::DistanceRequestd request;
    request.enable_nearest_points = true;
    for (auto _ : state) {
        for (const auto& [a, b] : pairs) {
            fcl::DistanceResultd result;
            benchmark::DoNotOptimize(fcl::distance(a.get(), b.get(), request, result));
        }
    }
    state.SetLabel(Families()[state.range(0)].name);
}

BENCHMARK(BM_Peer_Overlap)->DenseRange(0, 3);
BENCHMARK(BM_Peer_Distance)->DenseRange(0, 3);
#endif

#if IRONVALE_HAVE_CCD
// --- the peer portal-refinement library ----------------------------------------------------------

void PeerSupport(const void* object, const ccd_vec3_t* dir, ccd_vec3_t* out) {
    const Prim& p = *static_cast<const Prim*>(object);
    const S_FLOAT_VECTOR4 d{float(dir->v[0]), float(dir->v[1]), float(dir->v[2]), 0.0f};
    S_FLOAT_VECTOR4 s{};
    switch (p.kind) {
    case Prim::kBox: {
        s = p.box.centre;
        for (int k = 0; k < 3; ++k) {
            const S_FLOAT_VECTOR4& a = p.box.axis[k];
            const float h = (&p.box.halfExtents.x)[k] * (a.x * d.x + a.y * d.y + a.z * d.z > 0 ? 1.0f : -1.0f);
            s = {s.x + a.x * h, s.y + a.y * h, s.z + a.z * h, 0.0f};
        }
        break;
    }
    case Prim::kSphere: {
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float r = p.sphere.radius / l;
        s = {p.sphere.centre.x + d.x * r, p.sphere.centre.y + d.y * r, p.sphere.centre.z + d.z * r, 0.0f};
        break;
    }
    case Prim::kCapsule: {
        const jxgl::Capsule& c = p.capsule;
        const float side = c.axis.x * d.x + c.axis.y * d.y + c.axis.z * d.z > 0 ? c.halfLength : -c.halfLength;
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float r = c.radius / l;
        s = {c.centre.x + c.axis.x * side + d.x * r, c.centre.y + c.axis.y * side + d.y * r,
             c.centre.z + c.axis.z * side + d.z * r, 0.0f};
        break;
    }
    case Prim::kTriangle: {
        const S_FLOAT_VECTOR4* v[3] = {&p.triangle.a, &p.triangle.b, &p.triangle.c};
        float best = -1e30f;
        for (const S_FLOAT_VECTOR4* q : v) {
            const float dot = q->x * d.x + q->y * d.y + q->z * d.z;
            if (dot > best) best = dot, s = *q;
        }
        break;
    }
    }
    out->v[0] = s.x, out->v[1] = s.y, out->v[2] = s.z;
}

void PeerCentre(const void* object, ccd_vec3_t* out) {
    const Prim& p = *static_cast<const Prim*>(object);
    S_FLOAT_VECTOR4 c{};
    p.support->GetCenter(c);
    out->v[0] = c.x, out->v[1] = c.y, out->v[2] = c.z;
}

void BM_Peer_Penetration(benchmark::State& state) {
    const Family& f = Families()[state.range(0)];
    ccd_t ccd;
    CCD_INIT(&ccd);
    ccd.support1 = ccd.support2 = PeerSupport;
    ccd.center1 = ccd.center2 = PeerCentre;
    ccd.mpr_tolerance = 0.0001;
    for (auto _ : state) {
        for (const auto& [a, b] : f.pairs) {
            ccd_real_t depth;
            ccd_vec3_t dir, pos;
            benchmark::DoNotOptimize(ccdMPRPenetration(&a, &b, &ccd, &depth, &dir, &pos));
        }
    }
    state.SetLabel(f.name);
}

BENCHMARK(BM_Peer_Penetration)->DenseRange(0, 3);
#endif

// --- rays against plain scalar code ---------------------------------------------------------------

struct RayCase {
    jxgl::Ray ray;
    jxgl::Triangle triangle;
    jxgl::Aabb box;
};

std::vector<RayCase>& Rays() {
    static std::vector<RayCase> rays = [] {
        std::vector<RayCase> out;
        for (int i = 0; i < 1024; ++i) {
            RayCase c{};
            c.ray.start = Point(3.0f);
            c.ray.start.w = 1.0f;
            const S_FLOAT_VECTOR4 target = Point(0.8f);
            S_FLOAT_VECTOR4 d{target.x - c.ray.start.x, target.y - c.ray.start.y, target.z - c.ray.start.z, 0};
            const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            c.ray.direction = {d.x / l, d.y / l, d.z / l, 0.0f};
            c.triangle = jxgl::TriangleFromPoints(Point(1.0f), Point(1.0f), Point(1.0f));
            const S_FLOAT_VECTOR4 centre = Point(0.5f), half{Uniform(0.2f, 1.0f), Uniform(0.2f, 1.0f), Uniform(0.2f, 1.0f), 0};
            c.box.max = {centre.x + half.x, centre.y + half.y, centre.z + half.z, 0};
            c.box.min = {centre.x - half.x, centre.y - half.y, centre.z - half.z, 0};
            out.push_back(c);
        }
        return out;
    }();
    return rays;
}

// Plain scalar ray–triangle (edge-vector determinant form), both faces, t ≥ 0.
bool ScalarRayTriangle(const RayCase& c, float& t) {
    const float* o = &c.ray.start.x;
    const float* d = &c.ray.direction.x;
    const float* a = &c.triangle.a.x;
    const float* b = &c.triangle.b.x;
    const float* v = &c.triangle.c.x;
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {v[0] - a[0], v[1] - a[1], v[2] - a[2]};
    const float p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
    const float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (std::fabs(det) < 1e-8f) return false;
    const float inv = 1.0f / det;
    const float s[3] = {o[0] - a[0], o[1] - a[1], o[2] - a[2]};
    const float u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const float q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    const float w = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
    if (w < 0.0f || u + w > 1.0f) return false;
    t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
    return t >= 0.0f;
}

// Plain scalar slab test.
bool ScalarRayBox(const RayCase& c, float& t) {
    float lo = 0.0f, hi = 1e30f;
    for (int k = 0; k < 3; ++k) {
        const float o = (&c.ray.start.x)[k], d = (&c.ray.direction.x)[k];
        const float inv = 1.0f / d;
        float t0 = ((&c.box.min.x)[k] - o) * inv, t1 = ((&c.box.max.x)[k] - o) * inv;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::fmax(lo, t0), hi = std::fmin(hi, t1);
    }
    t = lo;
    return lo <= hi;
}

void BM_Ours_RayTriangle(benchmark::State& state) {
    for (auto _ : state)
        for (const RayCase& c : Rays()) {
            S_FLOAT_VECTOR4 point;
            benchmark::DoNotOptimize(jxgl::RayIntersectTriangle(&point, c.triangle, c.ray));
        }
}
void BM_Scalar_RayTriangle(benchmark::State& state) {
    for (auto _ : state)
        for (const RayCase& c : Rays()) {
            float t;
            benchmark::DoNotOptimize(ScalarRayTriangle(c, t));
        }
}
void BM_Ours_RayBox(benchmark::State& state) {
    for (auto _ : state)
        for (const RayCase& c : Rays()) {
            S_FLOAT_VECTOR4 point, normal;
            benchmark::DoNotOptimize(jxgl::RayIntersectAabb(&point, &normal, c.box, c.ray));
        }
}
void BM_Scalar_RayBox(benchmark::State& state) {
    for (auto _ : state)
        for (const RayCase& c : Rays()) {
            float t;
            benchmark::DoNotOptimize(ScalarRayBox(c, t));
        }
}
BENCHMARK(BM_Ours_RayTriangle);
BENCHMARK(BM_Scalar_RayTriangle);
BENCHMARK(BM_Ours_RayBox);
BENCHMARK(BM_Scalar_RayBox);

} // namespace geometry_pairs_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (int i = 0; i < 4; ++i) {
        const std::string family = geometry_pairs_bench::Families()[i].name;
        std::string n = "/";
        n += std::to_string(i);
        reporter.PrintRatio("BM_Peer_Overlap" + n, "BM_Ours_Overlap" + n, family + " overlap: peer collide / ours");
        reporter.PrintRatio("BM_Peer_Distance" + n, "BM_Ours_Distance" + n, family + " distance: peer distance / ours");
        reporter.PrintRatio("BM_Peer_Penetration" + n, "BM_Ours_Penetration" + n,
                            family + " penetration: peer portal refinement / ours");
    }
    reporter.PrintRatio("BM_Scalar_RayTriangle", "BM_Ours_RayTriangle", "ray-triangle: scalar / ours");
    reporter.PrintRatio("BM_Scalar_RayBox", "BM_Ours_RayBox", "ray-box: scalar slabs / ours");
    return reporter.AnyFailed() ? 1 : 0;
}
