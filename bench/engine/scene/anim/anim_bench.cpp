// Animation kernels, G2A sampling and the engine camera read as ratios against a plain loop
// over GLM (libglm-dev) on the same machine:
//   - BlendDataIntoPose, BlendPoses and AddRelativeDataToPose over 2000 poses of 100 joints
//     against the same per-joint arithmetic written with glm::mix and glm::slerp (then
//     glm::normalize), reading the same samples; every joint, sample and other pose holds its
//     own random rotation, and each pass blends toward the other of two targets, so no blend
//     meets equal rotations (where a slerp falls back to a plain blend);
//   - sampling every channel of a G2A file (100 channels, rotation, translation and scale
//     tracks of 9 keys) at varied times against a key search over plain arrays followed by
//     glm::slerp / glm::mix between the two keys;
//   - sampling every channel of G1A model data through the animation interface (100 kind-6
//     channels: scale, rotation and translation curves of 8 cubic segments) against the same
//     key search and glm::slerp / glm::mix over the keys the curves were fitted through;
//   - CCamera::Update (look-at, roll, reversed-depth projection, view-projection) against
//     glm::lookAtRH + glm::perspectiveRH_ZO and their product.
// Ratios are ours / peer time per iteration: below 1 means the engine is faster.

#include "engine/core/data/animation/animation_data_object.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/anim/animation_data_runtime.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/scene/anim/g2a_file.h"
#include "engine/core/data/animation/model_animation.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/pose_kernels.h"
#include "engine/scene/camera/camera.h"
#include "tools/anim/g1a_writer.h"
#include "tools/anim/g2a_writer.h"

#include "bench/support/bench_support.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace anim_bench {

constexpr int kPoses = 2000;
constexpr int kJoints = 100;

// A random unit quaternion.
glm::quat RandomRotation(std::mt19937& random) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    return glm::normalize(glm::quat(unit(random), unit(random), unit(random), unit(random)));
}

// 100 channels, every part present, fixed samples (each with its own rotation).
class FixedAnimation final : public quon::IModelAnimationDataObject {
public:
    explicit FixedAnimation(unsigned seed) {
        length = 10.0f;
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        samples.resize(kJoints);
        for (quon::ChannelSample& s : samples) {
            glm::quat q = glm::normalize(glm::quat(unit(random), unit(random), unit(random), unit(random)));
            s.rotation[0] = q.x;
            s.rotation[1] = q.y;
            s.rotation[2] = q.z;
            s.rotation[3] = q.w;
            for (int k = 0; k < 3; ++k) {
                s.translation[k] = unit(random) * 10.0f;
                s.scale[k] = 1.0f + 0.2f * unit(random);
            }
        }
    }
    std::uint32_t GetChannelCount(float) override { return kJoints; }
    std::uint32_t GetTrackCount(float) override { return kJoints; }
    bool GetDataFlag() override { return true; }
    bool IsValid(quon::CTaskContext*, quon::ModelLocalPose*, float) override { return true; }
    std::int32_t GetChannelJointId(std::uint32_t c, float) override { return static_cast<std::int32_t>(c); }
    std::uint32_t SampleChannel(std::uint32_t c, float, quon::ChannelSample* out) override {
        *out = samples[c];
        return quon::kSampleHasTranslation | quon::kSampleHasRotation | quon::kSampleHasScale;
    }
    void Apply(quon::CTaskContext*, quon::ModelLocalPose*, float, float, float, std::int32_t, bool, quon::IApplyHook*,
               const void*) override {}
    std::vector<quon::ChannelSample> samples;
};

void StoreRandom(quon::Quaternion* out, std::mt19937& random) {
    const glm::quat q = RandomRotation(random);
    *out = quon::Quaternion{q.x, q.y, q.z, q.w};
}

struct Rig {
    Rig() {
        std::mt19937 random(5);
        table.assign(6 + kJoints, 0);
        table[2] = kJoints;
        table[3] = kJoints;
        for (int i = 0; i < kJoints; ++i) table[6 + i] = static_cast<std::int16_t>(i);
        bind.resize(kJoints);
        for (int i = 0; i < kJoints; ++i) bind[i].position = {static_cast<float>(i), 1.0f, 0.0f, 1.0f};
        skeleton = quon::SkeletonHeader{table.data(), bind.data()};
        joints.assign(static_cast<std::size_t>(kPoses) * kJoints, quon::VectorSRT{});
        for (std::vector<quon::VectorSRT>& other : others) other = joints;
        poses.resize(kPoses);
        for (int k = 0; k < 2; ++k) otherPoses[k].resize(kPoses);
        for (int p = 0; p < kPoses; ++p) {
            poses[p].skeleton = &skeleton;
            poses[p].local = &joints[static_cast<std::size_t>(p) * kJoints];
            for (int k = 0; k < 2; ++k) {
                otherPoses[k][p].skeleton = &skeleton;
                otherPoses[k][p].local = &others[k][static_cast<std::size_t>(p) * kJoints];
            }
        }
        for (quon::VectorSRT& j : joints) StoreRandom(&j.rotation, random);
        for (int k = 0; k < 2; ++k) {
            for (quon::VectorSRT& j : others[k]) {
                j.position = {3.0f + k, 2.0f, 1.0f, 1.0f};
                StoreRandom(&j.rotation, random);
            }
        }
    }
    std::vector<std::int16_t> table;
    std::vector<quon::VectorSRT> bind;
    quon::SkeletonHeader skeleton;
    std::vector<quon::VectorSRT> joints;
    std::vector<quon::VectorSRT> others[2];
    std::vector<quon::ModelLocalPose> poses;
    std::vector<quon::ModelLocalPose> otherPoses[2];
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}
// The two animations the blends alternate between.
FixedAnimation& TheAnimation(std::size_t k) {
    static FixedAnimation animations[2] = {FixedAnimation(7), FixedAnimation(8)};
    return animations[k & 1];
}

glm::quat Quat(const float* q) { return glm::quat(q[3], q[0], q[1], q[2]); }
glm::quat Quat(const quon::Quaternion& q) { return glm::quat(q.w, q.x, q.y, q.z); }
void Store(quon::Quaternion* out, const glm::quat& q) { *out = quon::Quaternion{q.x, q.y, q.z, q.w}; }

void BM_BlendDataIntoPose(benchmark::State& state) {
    Rig& rig = TheRig();
    std::size_t pass = 0;
    for (auto _ : state) {
        FixedAnimation& animation = TheAnimation(pass++);
        for (quon::ModelLocalPose& pose : rig.poses) quon::BlendDataIntoPose(&pose, nullptr, &animation, 1.0f, 0.5f);
        benchmark::ClobberMemory();
    }
}

void BM_GlmBlendIntoPose(benchmark::State& state) {
    Rig& rig = TheRig();
    std::size_t pass = 0;
    for (auto _ : state) {
        FixedAnimation& animation = TheAnimation(pass++);
        for (quon::ModelLocalPose& pose : rig.poses) {
            for (int j = 0; j < kJoints; ++j) {
                quon::ChannelSample s;
                animation.SampleChannel(static_cast<std::uint32_t>(j), 1.0f, &s);
                quon::VectorSRT& joint = pose.local[j];
                const glm::vec4 t = glm::mix(glm::vec4(joint.position.x, joint.position.y, joint.position.z, joint.position.w),
                                             glm::vec4(s.translation[0], s.translation[1], s.translation[2], 1.0f), 0.5f);
                const glm::vec3 sc = glm::mix(glm::vec3(joint.scale.x, joint.scale.y, joint.scale.z),
                                              glm::vec3(s.scale[0], s.scale[1], s.scale[2]), 0.5f);
                joint.position = {t.x, t.y, t.z, t.w};
                joint.scale = {sc.x, sc.y, sc.z, joint.scale.w};
                Store(&joint.rotation, glm::normalize(glm::slerp(Quat(joint.rotation), Quat(s.rotation), 0.5f)));
            }
        }
        benchmark::ClobberMemory();
    }
}

void BM_BlendPoses(benchmark::State& state) {
    Rig& rig = TheRig();
    std::size_t pass = 0;
    for (auto _ : state) {
        const std::vector<quon::ModelLocalPose>& others = rig.otherPoses[pass++ & 1];
        for (int p = 0; p < kPoses; ++p) quon::BlendPoses(&rig.poses[p], nullptr, 0.5f, &others[p]);
        benchmark::ClobberMemory();
    }
}

void BM_GlmBlendPoses(benchmark::State& state) {
    Rig& rig = TheRig();
    std::size_t pass = 0;
    for (auto _ : state) {
        const std::vector<quon::ModelLocalPose>& others = rig.otherPoses[pass++ & 1];
        for (int p = 0; p < kPoses; ++p) {
            for (int j = 0; j < kJoints; ++j) {
                quon::VectorSRT& a = rig.poses[p].local[j];
                const quon::VectorSRT& b = others[p].local[j];
                const glm::vec4 t = glm::mix(glm::vec4(a.position.x, a.position.y, a.position.z, a.position.w),
                                             glm::vec4(b.position.x, b.position.y, b.position.z, b.position.w), 0.5f);
                const glm::vec3 s = glm::mix(glm::vec3(a.scale.x, a.scale.y, a.scale.z),
                                             glm::vec3(b.scale.x, b.scale.y, b.scale.z), 0.5f);
                a.position = {t.x, t.y, t.z, t.w};
                a.scale = {s.x, s.y, s.z, a.scale.w};
                Store(&a.rotation, glm::normalize(glm::slerp(Quat(a.rotation), Quat(b.rotation), 0.5f)));
            }
        }
        benchmark::ClobberMemory();
    }
}

void BM_AddRelativeDataToPose(benchmark::State& state) {
    Rig& rig = TheRig();
    for (auto _ : state) {
        for (quon::ModelLocalPose& pose : rig.poses) {
            quon::AddRelativeDataToPose(nullptr, &pose, &TheAnimation(0), 1.0f, 0.5f, false, 0.0f);
        }
        benchmark::ClobberMemory();
    }
}

void BM_GlmAddRelative(benchmark::State& state) {
    Rig& rig = TheRig();
    FixedAnimation& animation = TheAnimation(0);
    const float a = 0.5f;
    for (auto _ : state) {
        for (quon::ModelLocalPose& pose : rig.poses) {
            for (int j = 0; j < kJoints; ++j) {
                quon::ChannelSample s;
                animation.SampleChannel(static_cast<std::uint32_t>(j), 1.0f, &s);
                const quon::VectorSRT& r = rig.bind[j];
                quon::VectorSRT& b = pose.local[j];
                const glm::vec3 ratio = glm::vec3(s.scale[0], s.scale[1], s.scale[2]) / glm::vec3(r.scale.x, r.scale.y, r.scale.z);
                const glm::vec3 scale = (glm::vec3(1.0f - a) + a * ratio) * glm::vec3(b.scale.x, b.scale.y, b.scale.z);
                b.scale = {scale.x, scale.y, scale.z, b.scale.w};
                const glm::quat delta = Quat(s.rotation) * glm::conjugate(Quat(r.rotation));
                Store(&b.rotation, glm::normalize(glm::slerp(glm::quat(1, 0, 0, 0), delta, a) * Quat(b.rotation)));
                b.position.x += a * (s.translation[0] - r.position.x);
                b.position.y += a * (s.translation[1] - r.position.y);
                b.position.z += a * (s.translation[2] - r.position.z);
            }
        }
        benchmark::ClobberMemory();
    }
}

// --- G2A sampling ---------------------------------------------------------------------------

constexpr int kKeys = 9;
constexpr std::uint16_t kLastFrame = 240;

struct G2ASet {
    G2ASet() {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<tools::G2AChannel> channels;
        frames.resize(kKeys);
        for (int k = 0; k < kKeys; ++k) frames[k] = static_cast<std::uint16_t>(k * kLastFrame / (kKeys - 1));
        keys.resize(kJoints);
        for (int c = 0; c < kJoints; ++c) {
            tools::G2AChannel channel;
            channel.jointId = static_cast<std::uint32_t>(c);
            for (std::uint16_t kind = 0; kind < 3; ++kind) {
                tools::G2ATrack track;
                track.kind = kind;
                track.frames = frames;
                for (int k = 0; k < kKeys; ++k) {
                    const std::array<float, 3> v{unit(random) * (kind == 0 ? 1.0f : 5.0f), unit(random), unit(random)};
                    track.values.push_back(v);
                    keys[c][kind].push_back(glm::vec3(v[0], v[1], v[2]));
                }
                channel.tracks.push_back(track);
            }
            channels.push_back(channel);
        }
        file = tools::WriteG2A(channels, 60.0f, kLastFrame, 5);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        resource = jxgl::LoadG2A(&stream, &Heap());
        if (resource == nullptr) std::abort();
        for (int i = 0; i < 64; ++i) times.push_back(std::uniform_real_distribution<float>(0.0f, 3.9f)(random));
    }
    static jxgl::IMemoryAllocator& Heap() {
        static std::vector<std::uint8_t> block(std::size_t{8} << 20);
        static jxgl::CMemoryAllocator heap;
        if (!heap.IsInitialized()) heap.Initialize(block.data(), block.size(), 4, 4, 16);
        return heap;
    }
    std::vector<std::uint8_t> file;
    jxgl::CG2AResource* resource = nullptr;
    std::vector<std::uint16_t> frames;
    std::vector<std::array<std::vector<glm::vec3>, 3>> keys;
    std::vector<float> times;
};

G2ASet& TheG2A() {
    static G2ASet set;
    return set;
}

void BM_G2ASampleChannels(benchmark::State& state) {
    G2ASet& set = TheG2A();
    const jxgl::SG2AHeader& header = set.resource->GetHeader();
    std::size_t at = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        const std::int64_t p = jxgl::G2APosition(header, set.times[at++ & 63]);
        for (std::uint32_t c = 0; c < kJoints; ++c) {
            quon::ChannelSample sample;
            jxgl::G2ASampleChannel(header, c, p, false, &sample);
            sink += sample.rotation[0] + sample.translation[1] + sample.scale[2];
        }
    }
    benchmark::DoNotOptimize(sink);
}

void BM_GlmSampleChannels(benchmark::State& state) {
    G2ASet& set = TheG2A();
    std::size_t at = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        const float frame = set.times[at++ & 63] * 60.0f;
        int k = 0;
        while (k + 2 < kKeys && set.frames[k + 1] <= frame) ++k;
        const float u = (frame - set.frames[k]) / static_cast<float>(set.frames[k + 1] - set.frames[k]);
        for (int c = 0; c < kJoints; ++c) {
            const auto& tracks = set.keys[c];
            const glm::vec3 r0 = tracks[0][k], r1 = tracks[0][k + 1];
            const glm::quat q = glm::normalize(glm::slerp(glm::quat(glm::vec3(r0)), glm::quat(glm::vec3(r1)), u));
            const glm::vec3 t = glm::mix(tracks[1][k], tracks[1][k + 1], u);
            const glm::vec3 s = glm::mix(tracks[2][k], tracks[2][k + 1], u);
            sink += q.x + t.y + s.z;
        }
    }
    benchmark::DoNotOptimize(sink);
}

// --- G1A sampling ---------------------------------------------------------------------------

constexpr int kG1AKeys = 9;  // the curve's start and 8 segment ends

struct G1ASet {
    G1ASet() {
        quon::InstallAnimationDataRuntime();
        std::mt19937 random(13);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int k = 0; k < kG1AKeys; ++k) times.push_back(0.5f * k);
        rotations.resize(kJoints);
        translations.resize(kJoints);
        scales.resize(kJoints);
        std::vector<tools::G1AChannel> channels;
        for (int c = 0; c < kJoints; ++c) {
            tools::G1AChannel channel{static_cast<std::uint32_t>(c), 6, {}};
            std::vector<std::vector<float>> values(10);
            for (int k = 0; k < kG1AKeys; ++k) {
                const glm::quat q = glm::normalize(glm::quat(unit(random), unit(random), unit(random), unit(random)));
                const glm::vec3 t(unit(random) * 5.0f, unit(random), unit(random));
                const glm::vec3 sc(1.0f + 0.2f * unit(random), 1.0f, 1.0f);
                rotations[c].push_back(q);
                translations[c].push_back(t);
                scales[c].push_back(sc);
                const float row[10] = {sc.x, sc.y, sc.z, q.x, q.y, q.z, q.w, t.x, t.y, t.z};
                for (int v = 0; v < 10; ++v) values[v].push_back(row[v]);
            }
            // A curve starts at time 0 with its first key's value, so key 0 repeats key 1.
            rotations[c][0] = rotations[c][1];
            translations[c][0] = translations[c][1];
            scales[c][0] = scales[c][1];
            for (int v = 0; v < 10; ++v) {
                tools::G1ACurveKeys keys;  // keys 1.. at their times; the curve starts at key 1's value
                for (int k = 1; k < kG1AKeys; ++k) {
                    keys.times.push_back(times[k]);
                    keys.values.push_back(values[v][k]);
                }
                channel.curves.push_back(keys);
            }
            channels.push_back(channel);
        }
        file = tools::WriteG1A(channels, times.back(), 0);
        object.Bind(file.data(), file.size(), false, false);
        if (!object.IsValid(nullptr, nullptr, 0.0f)) std::abort();
        for (int i = 0; i < 64; ++i) at.push_back(std::uniform_real_distribution<float>(0.0f, 3.9f)(random));
    }
    std::vector<std::uint8_t> file;
    quon::impl_jxgl::CG1AModelAnimationDataObject object;
    std::vector<float> times;
    std::vector<std::vector<glm::quat>> rotations;
    std::vector<std::vector<glm::vec3>> translations;
    std::vector<std::vector<glm::vec3>> scales;
    std::vector<float> at;
};

G1ASet& TheG1A() {
    static G1ASet set;
    return set;
}

void BM_G1ASampleChannels(benchmark::State& state) {
    G1ASet& set = TheG1A();
    quon::IModelAnimationDataObject& animation = set.object;
    std::size_t i = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        const float t = set.at[i++ & 63];
        for (std::uint32_t c = 0; c < kJoints; ++c) {
            quon::ChannelSample sample;
            animation.SampleChannel(c, t, &sample);
            sink += sample.rotation[0] + sample.translation[1] + sample.scale[2];
        }
    }
    benchmark::DoNotOptimize(sink);
}

void BM_GlmSampleG1AKeys(benchmark::State& state) {
    G1ASet& set = TheG1A();
    std::size_t i = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        const float t = set.at[i++ & 63];
        for (int c = 0; c < kJoints; ++c) {
            // The key search per channel, as the curves search their segment end times.
            int k = 0;
            while (k + 2 < kG1AKeys && set.times[k + 1] <= t) ++k;
            const float u = (t - set.times[k]) / (set.times[k + 1] - set.times[k]);
            const glm::quat q = glm::normalize(glm::slerp(set.rotations[c][k], set.rotations[c][k + 1], u));
            const glm::vec3 tr = glm::mix(set.translations[c][k], set.translations[c][k + 1], u);
            const glm::vec3 sc = glm::mix(set.scales[c][k], set.scales[c][k + 1], u);
            sink += q.x + tr.y + sc.z;
        }
    }
    benchmark::DoNotOptimize(sink);
}

// --- camera -----------------------------------------------------------------------------------

void BM_CameraUpdate(benchmark::State& state) {
    jxgl::CCamera camera;
    camera.Setup({0, 100, -300, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0.1f, 0.8f, 10.0f, 50000.0f, 16.0f / 9.0f, 1.0f);
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.001f;
        camera.SetEye({x, 100, -300, 1});
        camera.SetFieldOfView(0.8f + x * 1e-3f);
        camera.Update(false, false);
        benchmark::DoNotOptimize(camera);
    }
}

void BM_GlmLookAtPerspective(benchmark::State& state) {
    float x = 0.0f;
    glm::mat4 out(1.0f);
    for (auto _ : state) {
        x += 0.001f;
        const glm::mat4 view = glm::lookAtRH(glm::vec3(x, 100, -300), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
        const glm::mat4 rolled = glm::rotate(glm::mat4(1.0f), 0.1f, glm::vec3(0, 0, 1)) * view;
        const glm::mat4 projection = glm::perspectiveRH_ZO(0.8f + x * 1e-3f, 16.0f / 9.0f, 50000.0f, 10.0f);
        out = projection * rolled;
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_BlendDataIntoPose);
BENCHMARK(BM_GlmBlendIntoPose);
BENCHMARK(BM_BlendPoses);
BENCHMARK(BM_GlmBlendPoses);
BENCHMARK(BM_AddRelativeDataToPose);
BENCHMARK(BM_GlmAddRelative);
BENCHMARK(BM_G2ASampleChannels);
BENCHMARK(BM_GlmSampleChannels);
BENCHMARK(BM_G1ASampleChannels);
BENCHMARK(BM_GlmSampleG1AKeys);
BENCHMARK(BM_CameraUpdate);
BENCHMARK(BM_GlmLookAtPerspective);

} // namespace anim_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_BlendDataIntoPose", "BM_GlmBlendIntoPose", "BlendDataIntoPose / GLM loop");
    reporter.PrintRatio("BM_BlendPoses", "BM_GlmBlendPoses", "BlendPoses / GLM loop");
    reporter.PrintRatio("BM_AddRelativeDataToPose", "BM_GlmAddRelative", "AddRelativeDataToPose / GLM loop");
    reporter.PrintRatio("BM_G2ASampleChannels", "BM_GlmSampleChannels", "G2A channel sampling / GLM key loop");
    reporter.PrintRatio("BM_G1ASampleChannels", "BM_GlmSampleG1AKeys", "G1A channel sampling / GLM key loop");
    reporter.PrintRatio("BM_CameraUpdate", "BM_GlmLookAtPerspective", "CCamera::Update / GLM lookAt + perspective");
    return 0;
}
