// The straight-to-OpenGL peer of the draw benchmark (see gl_straight_peer.h).

#include "bench/engine/gfx/gl_straight_peer.h"

#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

namespace gl_straight_peer {

namespace {

constexpr const char* kVertexSource = R"(#version 450
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 0) uniform vec4 viewport;
out vec4 vertexColour;
void main() {
    gl_Position = vec4(position.xy * viewport.xy + viewport.zw, position.z, 1.0);
    vertexColour = colour.bgra;
}
)";

constexpr const char* kPixelSource = R"(#version 450
in vec4 vertexColour;
layout(location = 0) out vec4 target;
void main() { target = vertexColour; }
)";

GLuint Compile(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

Peer::~Peer() {
    if (m_context == nullptr) return;
    auto* display = static_cast<EGLDisplay>(m_display);
    glDeleteVertexArrays(1, &m_vertexArray);
    glDeleteBuffers(1, &m_buffer);
    glDeleteProgram(m_program);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_texture);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, static_cast<EGLContext>(m_context));
}

bool Peer::Start(const std::vector<Vertex>& vertices, uint32_t size, std::string* why) {
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = getDisplay != nullptr ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                               : EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE ||
        eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        *why = "no surfaceless EGL display";
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
        *why = "no OpenGL 4.5 core context for the peer";
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        return false;
    }
    m_display = display;
    m_context = context;
    m_size = size;

    glCreateTextures(GL_TEXTURE_2D, 1, &m_texture);
    glTextureStorage2D(m_texture, 1, GL_RGBA8, static_cast<GLsizei>(size), static_cast<GLsizei>(size));
    glCreateFramebuffers(1, &m_framebuffer);
    glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0, m_texture, 0);

    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexSource), ps = Compile(GL_FRAGMENT_SHADER, kPixelSource);
    if (vs == 0 || ps == 0) {
        *why = "the peer's program did not compile";
        return false;
    }
    m_program = glCreateProgram();
    glAttachShader(m_program, vs);
    glAttachShader(m_program, ps);
    glLinkProgram(m_program);
    glDeleteShader(vs);
    glDeleteShader(ps);
    GLint linked = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        *why = "the peer's program did not link";
        return false;
    }

    glCreateBuffers(1, &m_buffer);
    glNamedBufferStorage(m_buffer, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), 0);
    glCreateVertexArrays(1, &m_vertexArray);
    glVertexArrayVertexBuffer(m_vertexArray, 0, m_buffer, 0, sizeof(Vertex));
    glEnableVertexArrayAttrib(m_vertexArray, 0);
    glVertexArrayAttribFormat(m_vertexArray, 0, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, x));
    glVertexArrayAttribBinding(m_vertexArray, 0, 0);
    glEnableVertexArrayAttrib(m_vertexArray, 1);
    glVertexArrayAttribFormat(m_vertexArray, 1, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, colour));
    glVertexArrayAttribBinding(m_vertexArray, 1, 0);

    glUseProgram(m_program);
    const float side = static_cast<float>(size);
    glProgramUniform4f(m_program, 0, 2.0f / side, -2.0f / side, -1.0f, 1.0f);
    glBindVertexArray(m_vertexArray);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    if (glGetError() != GL_NO_ERROR) {
        *why = "a GL error while setting the peer up";
        return false;
    }
    return true;
}

void Peer::Frame(uint32_t draws) {
    glViewport(0, 0, static_cast<GLsizei>(m_size), static_cast<GLsizei>(m_size));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    for (uint32_t i = 0; i < draws; ++i) glDrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 3), 3);
    glFlush();
}

} // namespace gl_straight_peer
