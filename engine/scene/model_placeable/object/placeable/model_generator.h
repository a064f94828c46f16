#pragma once
// IModelGenerator: what a model knows of the generators it runs (footstep, swing and shake
// generators made from its displayset's generator list): each may follow one skeleton node
// and takes notifications the model hands on.
//
//   model->ForEachGenerator(&event);   // every generator's Notify(&event)

namespace quon::impl_jxgl {

class IModelGenerator {
public:
    virtual ~IModelGenerator() = default;
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    virtual void Step(float /*elapsed*/) {}
    /// Takes a notification from the model.
    virtual void Notify(void* argument) = 0;

    const void* node = nullptr;  ///< the skeleton node it follows, or null
};

} // namespace quon::impl_jxgl
