// render_webgl.cpp - the OpenGL back end on WebGL 1 (OpenGL ES 2.0, GLSL ES
// 1.00): the same shaders (gl_shaders.h), one streamed vertex buffer and one
// static index buffer of quads, one draw call per run of sprites.
//
// A browser shows the canvas whenever the program yields, not when it
// presents: a frame is drawn off screen and copied to the canvas by Present,
// so a half-drawn or skipped frame never shows, and a screen may draw on over
// a shown frame as on the desktop. Present yields when the frame's pacing
// did not, or the frame would never be seen.
// Creation fails (ok = false) when the page has no WebGL or the shaders do not
// build, and the window then falls back to the 2D canvas.
#include "../internal.h"
#include "../gl_shaders.h"
#include "web.h"

#include <GLES2/gl2.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>

namespace {

constexpr int MaxQuads = 16384;

// Positions are window pixels: a medium-precision float would lose whole
// pixels past 1024, so the vertex shader works in high precision.
const std::string VertexSource = std::string("precision highp float;\n") + SpriteVertexShader;

std::string FragmentSource(int kind) { return std::string("precision mediump float;\n") + SpriteFragmentShaders[kind]; }

struct WebGLBackEnd final : RenderBackEnd {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    GLuint programs[ProgramCount] = {};
    GLint viewportUniform[ProgramCount] = {-1, -1, -1, -1};
    GLuint vertexBuffer = 0, indexBuffer = 0;
    GLuint frameBuffer = 0, frameTexture = 0; // where every frame is drawn
    int width = 0, height = 0;
    int boundProgram = -1, boundBlend = -1;
    std::vector<GLuint> textures;

    bool Init();
    bool CreateFrameBuffer();
    void CopyFrameToCanvas();
    GLuint Compile(GLenum type, const char* source);
    bool Link(int kind);
    void Upload(ImageData& image);
    void UseBlend(int blend, bool plainWhite);
    void Clear() override;
    void DrawQuads(ImageData* image, int blend, const Vertex* vertices, int quads) override;
    void Submit() override { glFlush(); }
    void Present() override;
    bool ReadPixels(int x, int y, int w, int h, uint8_t* rgba) override;
    void ReleaseImage(ImageData& image) override;
    ~WebGLBackEnd() override;
};

GLuint WebGLBackEnd::Compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) glDeleteShader(shader);
    return ok ? shader : 0;
}

bool WebGLBackEnd::Link(int kind)
{
    const std::string fragment = FragmentSource(kind);
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexSource.c_str());
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment.c_str());
    if (!vs || !fs) return false;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "texcoord");
    glBindAttribLocation(program, 2, "colour");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    programs[kind] = program;
    viewportUniform[kind] = glGetUniformLocation(program, "viewport");
    glUseProgram(program);
    if (kind != ShapeProgram) glUniform1i(glGetUniformLocation(program, "image"), 0);
    return true;
}

bool WebGLBackEnd::Init()
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = false;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.preserveDrawingBuffer = true; // frames are drawn on over
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) return false;
    emscripten_webgl_get_drawing_buffer_size(context, &width, &height);
    for (int kind = 0; kind < ProgramCount; ++kind)
        if (!Link(kind)) return false;
    if (!CreateFrameBuffer()) return false;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    std::vector<GLushort> indices(static_cast<size_t>(MaxQuads) * 6);
    for (int q = 0; q < MaxQuads; ++q) {
        auto base = static_cast<GLushort>(q * 4);
        GLushort* i = &indices[static_cast<size_t>(q) * 6];
        i[0] = base, i[1] = static_cast<GLushort>(base + 1), i[2] = static_cast<GLushort>(base + 2);
        i[3] = base, i[4] = static_cast<GLushort>(base + 2), i[5] = static_cast<GLushort>(base + 3);
    }
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
    return glGetError() == GL_NO_ERROR;
}

bool WebGLBackEnd::CreateFrameBuffer()
{
    glGenTextures(1, &frameTexture);
    glBindTexture(GL_TEXTURE_2D, frameTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameTexture, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// One quad over the whole canvas with the frame's texture; GL keeps the
// texture's rows bottom first, so its top edge is v = 1.
void WebGLBackEnd::CopyFrameToCanvas()
{
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    const Vertex quad[4] = {{0, 0, 0, 1, 255, 255, 255, 255},
                            {w, 0, 1, 1, 255, 255, 255, 255},
                            {w, h, 1, 0, 255, 255, 255, 255},
                            {0, h, 0, 0, 255, 255, 255, 255}};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    UseBlend(SolidBlend, false);
    glBindTexture(GL_TEXTURE_2D, frameTexture);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
}

void WebGLBackEnd::Present()
{
    CopyFrameToCanvas();
    NotePresent();
    // The browser shows the canvas when we yield; a loop that presents
    // without pacing still has to let it.
    if (!YieldedSinceAsked()) emscripten_sleep(0);
}

void WebGLBackEnd::Upload(ImageData& image)
{
    if (image.generation != GraphicsGeneration() || image.glTexture == 0) {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        textures.push_back(tex);
        image.glTexture = tex;
        image.generation = GraphicsGeneration();
        image.dirty = true;
    }
    glBindTexture(GL_TEXTURE_2D, image.glTexture);
    if (!image.dirty) return;
    GLint filter = (image.flags & FilteredImage) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // WebGL 1 samples pages of any size only with clamped edges and no mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.pageWidth, image.pageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    image.dirty = false;
}

void WebGLBackEnd::UseBlend(int blend, bool plainWhite)
{
    const int kind = ProgramFor(blend, plainWhite);
    if (kind != boundProgram) {
        glUseProgram(programs[kind]);
        glUniform2f(viewportUniform[kind], static_cast<float>(width), static_cast<float>(height));
        boundProgram = kind;
    }
    if (blend == boundBlend) return;
    boundBlend = blend;
    switch (blend) {
    case AlphaBlend: glEnable(GL_BLEND), glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case LightBlend: glEnable(GL_BLEND), glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case ShadeBlend: glEnable(GL_BLEND), glBlendFunc(GL_DST_COLOR, GL_ZERO); break;
    default: glDisable(GL_BLEND); break;
    }
}

void WebGLBackEnd::Clear()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void WebGLBackEnd::DrawQuads(ImageData* image, int blend, const Vertex* vertices, int quads)
{
    if (!image || quads <= 0) return;
    if (!image->plainWhite || blend == ShadeBlend) Upload(*image);
    UseBlend(blend, image->plainWhite);
    quads = std::min(quads, MaxQuads);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads) * 4 * static_cast<GLsizeiptr>(sizeof(Vertex)),
                 vertices, GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
}

bool WebGLBackEnd::ReadPixels(int x, int y, int w, int h, uint8_t* rgba)
{
    std::vector<uint8_t> flipped(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, height - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    // GL counts rows from the bottom.
    for (int row = 0; row < h; ++row)
        std::copy_n(&flipped[static_cast<size_t>(h - 1 - row) * w * 4], static_cast<size_t>(w) * 4,
                    &rgba[static_cast<size_t>(row) * w * 4]);
    for (int i = 0; i < w * h; ++i) rgba[static_cast<size_t>(i) * 4 + 3] = 255;
    return glGetError() == GL_NO_ERROR;
}

void WebGLBackEnd::ReleaseImage(ImageData& image)
{
    if (image.glTexture == 0) return;
    glDeleteTextures(1, &image.glTexture);
    std::erase(textures, image.glTexture);
    image.glTexture = 0;
}

WebGLBackEnd::~WebGLBackEnd()
{
    if (context > 0) {
        if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        for (GLuint p : programs)
            if (p) glDeleteProgram(p);
        if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
        if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
        if (frameBuffer) glDeleteFramebuffers(1, &frameBuffer);
        if (frameTexture) glDeleteTextures(1, &frameTexture);
        emscripten_webgl_destroy_context(context);
    }
}

} // namespace

RenderBackEnd* CreateGLBackEnd(void*, bool& ok)
{
    auto* backEnd = new WebGLBackEnd;
    ok = backEnd->Init();
    return backEnd;
}
