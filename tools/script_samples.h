#pragma once
// Sample script listings for the assembler (tools/script_assembler.h), shared by the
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

}  // namespace tools
