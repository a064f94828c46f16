#pragma once
// CActModuleDopeSheetBase: the base interface of the dope-sheet family (the current move's
// key-framed track on the model and camera). The base plays nothing.

#include <cstdint>

class CActModuleStatusBase;

/// The dope-sheet family's base. Never started or ended by the character's life.
class CActModuleDopeSheetBase {
public:
    virtual ~CActModuleDopeSheetBase() = default;
    virtual void Start() {}
    /// Clears the state word; answers 0.
    virtual int32_t End() {
        m_state = 0;
        return 0;
    }
    virtual void Update() {}
    virtual int32_t GetPriority() const { return 18; }

    CActModuleStatusBase* m_status = nullptr;  ///< link

protected:
    uint32_t m_state = 0;
};
