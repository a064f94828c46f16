// The sample script listings.

#include "tools/script_samples.h"

namespace tools {

const char* const kScriptFibListing = R"(
    .global fib func:fib
    .export fib
    Jump end
fib:
    EnterScope int:0
    PushScopedRef 1 0
    AssignMany 1
    PushScoped 1 0
    PushIntConstant 2
    Less
    JumpIfFalse recurse
    PushScoped 1 0
    ReturnUnwind
recurse:
    Mark
    PushScoped 1 0
    PushOne
    Sub
    Call fib
    Mark
    PushScoped 1 0
    PushIntConstant 2
    Sub
    Call fib
    Add
    ReturnUnwind
end:
)";

const char* const kScriptLoopListing = R"(
    .global loop func:loop
    .export loop
    Jump end
loop:
    EnterScope int:0 int:0 int:0
    PushScopedRef 1 0
    AssignMany 1
top:
    PushScoped 1 1
    PushScoped 1 0
    Less
    JumpIfFalse done
    Mark
    PushScoped 1 2
    PushScoped 1 1
    PushIntConstant 3
    Mul
    Add
    PushIntConstant 1000003
    Mod
    PushScopedRef 1 2
    Assign
    Mark
    PushScoped 1 1
    PushOne
    Add
    PushScopedRef 1 1
    Assign
    JumpBack top
done:
    PushScoped 1 2
    ReturnUnwind
end:
)";

}  // namespace tools
