#pragma once
// Sample script listings for the assembler (tools/script/script_assembler.h), shared by the
// evaluator's tests, its benchmark and the byte-code fuzz target's seeds, so that one
// program is written out once.
//
//   tools::ScriptAssembler a;
//   a.Assemble(tools::kScriptFibListing);   // exports "fib"; called with n, returns fib(n)

namespace tools {

/// Exports the script function "fib": one integer argument n, returns fib(n) computed by
/// plain recursion (fib(0) = 0, fib(1) = 1). Top-level code jumps over the body.
extern const char* const kScriptFibListing;

/// Exports the script function "loop": one integer argument n; sums i * 3 for i in [0, n)
/// modulo 1000003 in a while loop and returns the sum. Top-level code jumps over the body.
extern const char* const kScriptLoopListing;

/// Exports "nested": one integer argument n; for i in [0, n) and j in [0, 100) sets
/// acc = (acc + i * j) % 1000003 and returns acc. j lives in a scope of the loop body, so the
/// inner loop reaches acc and i at depth 2.
extern const char* const kScriptNestedListing;

/// Exports "decimal": one integer argument n; n times x = x * 0.75 + 1.5 and
/// y = y * 0.5 + x on decimals starting at 0, then returns Round(x + y) (18 once both settle).
extern const char* const kScriptDecimalListing;

/// Exports "hostloop": one integer argument n; for i in [0, n) sets
/// acc = (acc + h(i)) % 1000003 with h the native global "h" (the caller binds it), and
/// returns acc.
extern const char* const kScriptHostCallListing;

/// Exports "arrays": one integer argument n; a local array t of 8 integers starts at 0, and
/// for i in [0, n) with k = i % 8 sets t[k] = (t[k] + i) % 1000003 through element
/// references; returns t[0] + t[7].
extern const char* const kScriptArrayListing;

}  // namespace tools
