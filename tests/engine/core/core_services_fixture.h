#pragma once
// Test support: core services placed in a block owned by the test, released when the test
// ends. Tests of objects that need the services (lock objects, threads, pools, shared-lock
// heaps) make one of these first; its destructor checks that nothing kept the services alive.
//
//   test::ServicesInBlock services;                       // 1 MiB block, no file system
//   CLockObject* lock = jxgl::CreateLockObject(services.Get());

#include "engine/core/services/core_services.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

namespace test {

/// A 16-byte aligned block that frees itself.
class AlignedBlock {
public:
    explicit AlignedBlock(std::size_t size)
        : m_size(size), m_data(static_cast<std::byte*>(::operator new(size, std::align_val_t{16}))) {}
    ~AlignedBlock() { ::operator delete(m_data, std::align_val_t{16}); }
    AlignedBlock(const AlignedBlock&) = delete;
    AlignedBlock& operator=(const AlignedBlock&) = delete;

    std::byte* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    std::size_t m_size;
    std::byte* m_data;
};

/// Core services in a block of `size` bytes with no file system; released on destruction.
class ServicesInBlock {
public:
    explicit ServicesInBlock(std::size_t size = std::size_t{1} << 20) : m_block(size) {
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        m_services = jxgl::CCoreServices::CreateInBlock(m_block.Data(), m_block.Size(), &settings);
        EXPECT_NE(m_services, nullptr);
    }
    ~ServicesInBlock() {
        if (m_services != nullptr) {
            EXPECT_EQ(m_services->Release(), 0) << "the services outlived the test";
        }
        EXPECT_EQ(jxgl::EngineServices(), nullptr);
    }
    ServicesInBlock(const ServicesInBlock&) = delete;
    ServicesInBlock& operator=(const ServicesInBlock&) = delete;

    jxgl::CCoreServices* Get() const { return m_services; }
    jxgl::IMemoryAllocator& Allocator() const { return *m_services->GetAllocator(); }

private:
    AlignedBlock m_block;
    jxgl::CCoreServices* m_services = nullptr;
};

} // namespace test
