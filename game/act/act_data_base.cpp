// The character's binding, life and per-frame steps (act_data_base.h).

#include "game/act/act_data_base.h"

void CActDataBase::BindModules(int32_t kind, int32_t actIndex, int32_t category, const SActVec4& position,
                               const SActVec4& rotation) {
    CActModuleStatusBase* status = GetStatus();
    status->m_owner = this;
    status->m_kind = kind;
    status->m_actIndex = actIndex;
    status->m_category = category;
    CActModuleMotionBase* motion = GetMotion();
    CActModuleModelBase* model = GetModel();
    motion->m_status = status;
    model->m_status = status;
    model->m_motion = motion;
    CActModuleActionBase* action = GetAction();
    action->m_status = status;
    action->m_input = GetInput();
    action->m_position = GetPosition();
    action->m_model = model;
    action->m_behavior = GetBehavior();
    GetCollision()->m_status = status;
    GetInput()->m_status = status;
    GetEffect()->m_status = status;
    GetBehavior()->m_status = status;
    GetDopeSheet()->m_status = status;
    GetPosition()->SetPosition(position);
    GetPosition()->SetRotationRecord(rotation);
}

void CActDataBase::StartModules() {
    GetStatus()->Start();
    GetPosition()->Start();
    GetAction()->Start();
    GetCollision()->Start();
    GetInput()->Start();
    GetModel()->Start();
    GetMotion()->Start();
    GetEffect()->Start();
    GetBehavior()->Start();
    GetAction()->AttachPosition(GetPosition());
    m_active = true;
}

void CActDataBase::EndModules() {
    m_active = false;
    GetBehavior()->End();
    GetEffect()->End();
    GetMotion()->End();
    GetInput()->End();
    GetCollision()->End();
    GetModel()->End();
    GetAction()->End();
    GetPosition()->End();
    GetStatus()->End();
}

void CActDataBase::UpdateAct(float frames) {
    CActModuleStatusBase* s = GetStatus();
    CActModuleActionBase* a = GetAction();
    s->RollFrameFlags();
    GetMotion()->ClearFrameOutputs();
    a->BeginFrame();
    a->BeforeFrameRate();
    if (!s->TestStatusFlags(kActFlagKeepFrameRate)) a->SetFrameRate(frames);
    a->AfterFrameRate();
    GetInput()->Update();
    const bool alternative = s->TestStatusFlags(kActFlagAlternativeStep);
    if (!alternative) {
        GetBehavior()->Update();
        a->AfterBehaviourStep(false);
        a->UpdateMotion(GetMotion());
        a->UpdateModel(GetModel());
        a->UpdateCollision(GetCollision());
        CActModulePositionBase* p = GetPosition();
        a->ApplyTurn(p);
        a->ApplyFacing(p);
        a->ApplyMove(p);
        GetMotion()->ApplyRootMotion(p);
        a->ApplyExtraMove(p, false);
        a->FinishMove(p);
        a->TakeRequests();
        return;
    }
    a->AlternativeStep();
    const int32_t kind = s->GetKind();
    if (kind >= 52 && kind <= 64) {
        a->UpdateMotion(GetMotion());
        a->ApplyMove(GetPosition());
    } else if (!s->TestStatusFlags(kActFlagNoMotionInAlternative)) {
        a->UpdateMotion(GetMotion());
    } else {
        a->ApplyExtraMove(GetPosition(), true);
    }
}

void CActDataBase::PreCollision() {
    CActModuleStatusBase* s = GetStatus();
    if (s->TestStatusFlags(kActFlagNoCollision)) {
        GetCollision()->DisableShapes(0);
        return;
    }
    GetCollision()->EnableShapes(0);
    GetCollision()->UpdateShapes();
    GetPosition()->SetPointA(GetPosition()->Position());
}

void CActDataBase::PostCollision() {
    CActModuleStatusBase* s = GetStatus();
    CActModulePositionBase* p = GetPosition();
    const bool collides = !s->TestStatusFlags(kActFlagNoCollision);
    if (collides) GetCollision()->ResolvePush(p, false);
    if (collides) GetCollision()->AfterCollision(p);
    if (!s->TestStatusFlags(kActFlagAlternativeStep)) GetAction()->UpdateAfterCollision(p);
    if (collides) p->SetPointC(p->Position());
    GetModel()->SetTransformFromPosition(p);
    GetAction()->UpdateStatus(s);
}

void CActDataBase::EndFrame() {
    CActModuleStatusBase* s = GetStatus();
    if (!s->TestStatusFlags(kActFlagNoEndFrameMotion)) GetAction()->EndFrameMotionStep(GetMotion());
    s->UpdateTimers(GetAction()->GetFrameRate());
    GetInput()->EndFrame();
    s->m_jobValue = 0;
}
