#pragma once
// Blend-shape requests: what a shape animation asks of a model's mesh this frame. A shape
// animation queues its object record and a time on the pose's request list; the model reads
// the first request of a shape set when it rebuilds that set's vertices, and the list is
// released with the pose's frame.
//
//   shape->QueueShapeEvaluation(context, pose, time, record);   // or AddShapeAnimationRequest
//   float weights[128];
//   for (ShapeRequestNode* n = pose->shapeRequests; n; n = n->next)
//       if (n->request->GetShapeSetId() == set) { n->request->FillWeights(weights, 128); break; }
//   quon::ReleaseShapeRequests(pose, context, system);
//
// Nodes and requests come from the pose's allocator (the model's frame allocator) and, when
// the pose has none, from the engine's default allocator.

#include <cstdint>

namespace quon {

struct CObjectRecord;
class CQuonSystem;
class CTaskContext;
struct ModelLocalPose;

/// One request on a pose's list.
class IShapeRequest {
public:
    virtual ~IShapeRequest() = default;
    /// The shape animation's object record, or null.
    virtual CObjectRecord* GetShapeRecord() = 0;
    /// The time the weights are taken at.
    virtual float GetRequestTime() = 0;
    /// The shape set the weights are for (-1 none).
    virtual std::int32_t GetShapeSetId() = 0;
    /// Writes up to `room` weights (at most 128); answers how many.
    virtual std::uint32_t FillWeights(float* out, std::uint32_t room) = 0;
};

/// A node of the request list.
struct ShapeRequestNode {
    IShapeRequest* request = nullptr;
    ShapeRequestNode* next = nullptr;
};

/// The most weights a request fills.
inline constexpr std::uint32_t kMaxShapeWeights = 128;

/// Pushes a request {`record` with one reference and one instance use, `time`} at the head of
/// the pose's list; false (nothing taken) without memory or when the record holds no shape
/// animation.
bool AddShapeAnimationRequest(ModelLocalPose* pose, CTaskContext* context, CObjectRecord* record, float time);
/// Gives every request's record back, frees requests and nodes and empties the list.
void ReleaseShapeRequests(ModelLocalPose* pose, CTaskContext* context, CQuonSystem* system);

} // namespace quon
