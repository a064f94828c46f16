#pragma once
// Result values of the engine's COM-shaped interfaces. The numeric values are the Windows
// ones: stored data and engine code compare against them, so they must never change.
//
//   platform::HResult hr = device.CreateBuffer(...);
//   if (platform::FAILED(hr)) return hr;

#include <cstdint>

namespace platform {

/// A 32-bit result: negative means failure, 0 and positive values are success codes.
using HResult = std::int32_t;

/// True for every success code (S_OK, S_FALSE, ...).
constexpr bool SUCCEEDED(HResult hr) { return hr >= 0; }
/// True for every failure code.
constexpr bool FAILED(HResult hr) { return hr < 0; }

/// Success.
constexpr HResult S_OK = 0;
/// Success, answered "no" or "nothing done".
constexpr HResult S_FALSE = 1;
/// The operation is not implemented.
constexpr HResult E_NOTIMPL = static_cast<HResult>(0x80004001u);
/// The interface is not supported.
constexpr HResult E_NOINTERFACE = static_cast<HResult>(0x80004002u);
/// A required pointer was null.
constexpr HResult E_POINTER = static_cast<HResult>(0x80004003u);
/// The operation was aborted.
constexpr HResult E_ABORT = static_cast<HResult>(0x80004004u);
/// Unspecified failure.
constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
/// Catastrophic or unexpected failure.
constexpr HResult E_UNEXPECTED = static_cast<HResult>(0x8000FFFFu);
/// Access denied (Win32 error 5 as a result value).
constexpr HResult E_ACCESSDENIED = static_cast<HResult>(0x80070005u);
/// Invalid handle (Win32 error 6 as a result value).
constexpr HResult E_HANDLE = static_cast<HResult>(0x80070006u);
/// Out of memory (Win32 error 14 as a result value).
constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
/// An argument was invalid (Win32 error 87 as a result value).
constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);

/// Wraps a Win32 error number as a failure result (facility 7); 0 stays S_OK and values
/// that already look like results are passed through.
constexpr HResult HResultFromWin32(std::uint32_t error) {
    if (static_cast<HResult>(error) <= 0) return static_cast<HResult>(error);
    return static_cast<HResult>((error & 0xFFFFu) | 0x80070000u);
}

} // namespace platform
