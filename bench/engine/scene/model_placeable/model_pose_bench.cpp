// Pose evaluation and the bone palette of 1000 models of 100 joints each (parents first,
// random rotations, uniform scales), against the same composition written as a plain loop
// over GLM quaternions and matrices. Both compose every joint with its parent's world
// record and write one 4x4 matrix per joint; the ratio is ours / GLM time per frame.

#include "bench/support/bench_support.h"
#include "engine/core/math/float_matrix44.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstring>
#include <random>
#include <vector>

namespace model_pose_bench {

constexpr int kModels = 1000;
constexpr int kJoints = 100;

struct Skeleton {
    std::vector<quon::VectorSRT> joints;
    std::vector<int> parents;
};

Skeleton MakeSkeleton(std::mt19937& random) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Skeleton s;
    s.joints.resize(kJoints);
    for (int j = 0; j < kJoints; ++j) {
        const int parent = j == 0 ? -1 : static_cast<int>(random() % static_cast<unsigned>(j));
        s.parents.push_back(parent);
        quon::VectorSRT& r = s.joints[j];
        const float scale = 0.9f + 0.1f * unit(random);
        r.scale = quon::Vector4{scale, scale, scale, 0.0f};
        std::memcpy(&r.scale.w, &parent, 4);
        glm::quat q = glm::normalize(glm::quat(unit(random), unit(random), unit(random), unit(random)));
        r.rotation = quon::Quaternion{q.x, q.y, q.z, q.w};
        r.position = quon::Vector4{unit(random), unit(random), unit(random), 1.0f};
    }
    return s;
}

// The engine's heap for the pose blocks.
jxgl::CMemoryAllocator& Heap() {
    static std::vector<std::uint8_t> block(std::size_t{64} << 20);
    static jxgl::CMemoryAllocator heap;
    if (!heap.IsInitialized()) heap.Initialize(block.data(), block.size(), 4, 4, 16);
    return heap;
}

void BM_EnginePose(benchmark::State& state) {
    std::mt19937 random(1);
    const Skeleton skeleton = MakeSkeleton(random);
    std::vector<quon::ModelPose*> poses;
    for (int m = 0; m < kModels; ++m) poses.push_back(quon::impl_jxgl::CreateModelPose(&Heap(), skeleton.joints.data(), kJoints, 0));
    std::vector<jxgl::S_FLOAT_MATRIX44> palette(kJoints);
    for (auto _ : state) {
        for (quon::ModelPose* pose : poses) {
            quon::impl_jxgl::EvaluatePose(pose, true, false);
            quon::impl_jxgl::GetBoneMatrices(pose, 0, kJoints - 1, palette.data());
            benchmark::DoNotOptimize(palette.data());
        }
    }
    for (quon::ModelPose* pose : poses) quon::impl_jxgl::DestroyModelPose(pose);
}
BENCHMARK(BM_EnginePose)->Unit(benchmark::kMillisecond);

struct GlmJoint {
    glm::vec3 scale;
    glm::quat rotation;
    glm::vec3 position;
};

void BM_GlmPose(benchmark::State& state) {
    std::mt19937 random(1);
    const Skeleton skeleton = MakeSkeleton(random);
    std::vector<GlmJoint> local(kJoints);
    for (int j = 0; j < kJoints; ++j) {
        const quon::VectorSRT& r = skeleton.joints[j];
        local[j] = GlmJoint{glm::vec3(r.scale.x, r.scale.y, r.scale.z),
                            glm::quat(r.rotation.w, r.rotation.x, r.rotation.y, r.rotation.z),
                            glm::vec3(r.position.x, r.position.y, r.position.z)};
    }
    std::vector<std::vector<GlmJoint>> models(kModels, local);
    std::vector<GlmJoint> world(kJoints);
    std::vector<glm::mat4> palette(kJoints);
    for (auto _ : state) {
        for (std::vector<GlmJoint>& joints : models) {
            for (int j = 0; j < kJoints; ++j) {
                const int p = skeleton.parents[j];
                const GlmJoint parent = p >= 0 ? world[p] : GlmJoint{glm::vec3(1.0f), glm::quat(1, 0, 0, 0), glm::vec3(0.0f)};
                GlmJoint& w = world[j];
                w.rotation = glm::normalize(parent.rotation * joints[j].rotation);
                w.position = parent.rotation * (joints[j].position * parent.scale) + parent.position;
                w.scale = joints[j].scale * parent.scale;
                glm::mat4 m = glm::mat4_cast(w.rotation);
                m[0] *= w.scale.x;
                m[1] *= w.scale.y;
                m[2] *= w.scale.z;
                m[3] = glm::vec4(w.position, 1.0f);
                palette[j] = m;
            }
            benchmark::DoNotOptimize(palette.data());
        }
    }
}
BENCHMARK(BM_GlmPose)->Unit(benchmark::kMillisecond);

} // namespace model_pose_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_EnginePose", "BM_GlmPose", "EvaluatePose + GetBoneMatrices / GLM loop time ratio");
    return 0;
}
