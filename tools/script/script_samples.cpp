// The sample script listings.

#include "tools/script/script_samples.h"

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

const char* const kScriptNestedListing = R"(
    .global nested func:nested
    .export nested
    Jump end
nested:
    EnterScope int:0 int:0 int:0
    PushScopedRef 1 0
    AssignMany 1
outer:
    PushScoped 1 2
    PushScoped 1 0
    Less
    JumpIfFalse done
    EnterScope int:0
inner:
    PushScoped 1 0
    PushIntConstant 100
    Less
    JumpIfFalse next
    Mark
    PushScoped 2 1
    PushScoped 2 2
    PushScoped 1 0
    Mul
    Add
    PushIntConstant 1000003
    Mod
    PushScopedRef 2 1
    Assign
    Mark
    PushScoped 1 0
    PushOne
    Add
    PushScopedRef 1 0
    Assign
    JumpBack inner
next:
    LeaveScope
    Mark
    PushScoped 1 2
    PushOne
    Add
    PushScopedRef 1 2
    Assign
    JumpBack outer
done:
    PushScoped 1 1
    ReturnUnwind
end:
)";

const char* const kScriptDecimalListing = R"(
    .global decimal func:decimal
    .export decimal
    Jump end
decimal:
    EnterScope int:0 dec:0 dec:0 int:0
    PushScopedRef 1 0
    AssignMany 1
top:
    PushScoped 1 3
    PushScoped 1 0
    Less
    JumpIfFalse done
scale:
    Mark
    PushScoped 1 1
    PushDecimalConstant 0.75
    Mul
    PushDecimalConstant 1.5
    Add
    PushScopedRef 1 1
    Assign
blend:
    Mark
    PushScoped 1 2
    PushDecimalConstant 0.5
    Mul
    PushScoped 1 1
    Add
    PushScopedRef 1 2
    Assign
    Mark
    PushScoped 1 3
    PushOne
    Add
    PushScopedRef 1 3
    Assign
    JumpBack top
done:
    PushScoped 1 1
    PushScoped 1 2
    Add
    Round
    ReturnUnwind
end:
)";

const char* const kScriptHostCallListing = R"(
    .global hostloop func:hostloop
    .export hostloop
    .global h native:0
    .export h 2
    Jump end
hostloop:
    EnterScope int:0 int:0 int:0
    PushScopedRef 1 0
    AssignMany 1
top:
    PushScoped 1 2
    PushScoped 1 0
    Less
    JumpIfFalse done
    Mark
    PushScoped 1 1
    Mark
    PushScoped 1 2
    CallNativeVar h
    Add
    PushIntConstant 1000003
    Mod
    PushScopedRef 1 1
    Assign
    Mark
    PushScoped 1 2
    PushOne
    Add
    PushScopedRef 1 2
    Assign
    JumpBack top
done:
    PushScoped 1 1
    ReturnUnwind
end:
)";

const char* const kScriptArrayListing = R"(
    .global arrays func:arrays
    .export arrays
    Jump end
arrays:
    EnterScope int:0 int:0 int:0 array:8 int:0 int:0 int:0 int:0 int:0 int:0 int:0 int:0
    PushScopedRef 1 0
    AssignMany 1
top:
    PushScoped 1 1
    PushScoped 1 0
    Less
    JumpIfFalse done
    Mark
    PushScoped 1 1
    PushIntConstant 8
    Mod
    PushScopedRef 1 2
    Assign
    Mark
    PushScopedRef 1 3
    PushScoped 1 2
    PushElement
    PushScoped 1 1
    Add
    PushIntConstant 1000003
    Mod
    PushScopedRef 1 3
    PushScoped 1 2
    PushElementRef
    Assign
    Mark
    PushScoped 1 1
    PushOne
    Add
    PushScopedRef 1 1
    Assign
    JumpBack top
done:
    PushScopedRef 1 3
    PushZero
    PushElement
    PushScopedRef 1 3
    PushIntConstant 7
    PushElement
    Add
    ReturnUnwind
end:
)";

}  // namespace tools
