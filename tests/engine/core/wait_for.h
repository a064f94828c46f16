#pragma once
// A bounded wait for tests that watch other threads: polls a condition every millisecond for
// up to 30 seconds, so a fault shows as a failed assertion instead of a hung test.
//
//   ASSERT_TRUE(test::WaitFor([&] { return done.load(); }));

#include <chrono>
#include <thread>

namespace test {

/// Polls `done` for up to 30 s; false when it never became true.
template <typename Done>
bool WaitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace test
