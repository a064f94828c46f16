#pragma once
// CActModulePositionBase: the base interface of the position family (position, direction,
// ground height, stage collision). The base keeps the position and the angle block the
// creation gives it and answers pointers to them; it follows no ground.

#include "game/act/modules/act_vector.h"

#include <cstdint>

/// The position family's base. It has no links; others reach it through the character.
class CActModulePositionBase {
public:
    virtual ~CActModulePositionBase() = default;
    virtual void Start() {}
    /// Back to the fresh state: the home point, no angles.
    virtual void End() {
        m_position = kActHomePoint;
        m_angles = SActVec4{};
    }
    /// Places the character (x and z kept at 0 or more).
    virtual void SetPosition(const SActVec4& position);
    virtual void SetRootPoint(const SActVec4& point) { (void)point; }
    virtual const SActVec4* GetRootPoint() const { return &m_position; }
    virtual void SetPointA(const SActVec4& point) { (void)point; }
    virtual const SActVec4* GetPointA() const { return &m_position; }
    virtual void SetPointC(const SActVec4& point) { (void)point; }
    virtual const SActVec4* GetPointC() const { return &m_position; }
    virtual const SActVec4* GetBodyCentre() const { return &m_position; }
    virtual const SActVec4* GetVelocity() const { return &kActZero; }
    /// The angle block: pitch, yaw (the direction), roll and a fourth value.
    virtual const SActVec4* GetAngles() const { return &m_angles; }
    virtual const SActVec4* GetGroundNormal() const { return &kActUp; }
    virtual bool IsGroundProbed() const { return false; }
    virtual float GetProbedHeight() const { return 0.0f; }
    virtual float GetCeilingHeight() const { return 30000.0f; }
    virtual int32_t GetGroundMaterial() const { return -1; }
    /// Stores the rotation record of a creation (four floats, the second the direction).
    virtual void SetRotationRecord(const SActVec4& record) { m_angles = record; }
    /// The direction (yaw).
    float GetDirection() const { return m_angles.y; }
    /// The current position.
    const SActVec4& Position() const { return m_position; }

protected:
    SActVec4 m_position = kActHomePoint;
    SActVec4 m_angles{};
};
