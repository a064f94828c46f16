#pragma once
// The peer of the draw benchmark: the same small triangles drawn straight to OpenGL on a
// headless EGL context of the benchmark's own thread, with a program of its own, one vertex
// array and one draw call per triangle, the frame ended by a flush (as the GL backend's
// headless present ends it).
//
//   gl_straight_peer::Peer peer;
//   if (!peer.Start(vertices, 256, &why)) ...;
//   peer.Frame(1000);

#include <cstdint>
#include <string>
#include <vector>

namespace gl_straight_peer {

/// One vertex as the device's batch writes it: position, colour (0xAARRGGBB), texture coordinate.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class Peer {
public:
    Peer() = default;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    ~Peer();
    /// Makes the context, a size x size colour target, the program and the vertex buffer.
    bool Start(const std::vector<Vertex>& vertices, uint32_t size, std::string* why);
    /// Clears the target, draws `draws` triangles one call each, flushes.
    void Frame(uint32_t draws);

private:
    void* m_display = nullptr;
    void* m_context = nullptr;
    uint32_t m_size = 0;
    uint32_t m_texture = 0, m_framebuffer = 0, m_program = 0, m_buffer = 0, m_vertexArray = 0;
};

} // namespace gl_straight_peer
