// render_gl.cpp - the OpenGL back end: one shader pair per blend family, one
// streamed vertex buffer, one static index buffer of quads.
//
// The batch arrives already in window pixels, so a sprite costs the main
// thread four vertex writes and nothing else; a frame is one draw call per
// run of sprites sharing an image and blend mode. Submit is glFlush, so the
// driver rasterises while the program sleeps. Needs OpenGL 2.1; entry
// points are fetched through SDL, so nothing links against a GL loader.
// Creation fails (ok = false) when the context or the shaders cannot be made.
#include "internal.h"
#include "gl_shaders.h"

#include <SDL.h>
#include <SDL_opengl.h>

namespace {

// 16384 quads use 65536 vertices, so the highest index, 16383 * 4 + 3 = 65535, still fits the
// unsigned short indices. The static index buffer covers exactly this many quads, and DrawQuads
// cuts any batch down to it.
constexpr int MaxQuads = 16384;

// Entry points newer than OpenGL 1.1, looked up at run time through SDL. The 1.1 calls (glClear,
// glTexImage2D, glReadPixels and the like) are called directly.
struct GLFunctions {
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM2FPROC Uniform2f;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLGENBUFFERSPROC GenBuffers;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLBUFFERDATAPROC BufferData;
    PFNGLDELETEBUFFERSPROC DeleteBuffers;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
};

// Stores the address SDL reports for name, cast to the pointer type of fn. The result is true when
// one was found.
template <typename F>
bool Fetch(F& fn, const char* name)
{
    fn = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return fn != nullptr;
}

// The && chain stops at the first missing entry point. The remaining members keep the zeros from
// gl{}, and Init then fails.
bool FetchAll(GLFunctions& f)
{
    return Fetch(f.CreateShader, "glCreateShader") && Fetch(f.ShaderSource, "glShaderSource") &&
           Fetch(f.CompileShader, "glCompileShader") && Fetch(f.GetShaderiv, "glGetShaderiv") &&
           Fetch(f.CreateProgram, "glCreateProgram") && Fetch(f.AttachShader, "glAttachShader") &&
           Fetch(f.BindAttribLocation, "glBindAttribLocation") && Fetch(f.LinkProgram, "glLinkProgram") &&
           Fetch(f.GetProgramiv, "glGetProgramiv") && Fetch(f.UseProgram, "glUseProgram") &&
           Fetch(f.GetUniformLocation, "glGetUniformLocation") && Fetch(f.Uniform2f, "glUniform2f") &&
           Fetch(f.Uniform1i, "glUniform1i") && Fetch(f.GenBuffers, "glGenBuffers") &&
           Fetch(f.BindBuffer, "glBindBuffer") && Fetch(f.BufferData, "glBufferData") &&
           Fetch(f.DeleteBuffers, "glDeleteBuffers") && Fetch(f.EnableVertexAttribArray, "glEnableVertexAttribArray") &&
           Fetch(f.VertexAttribPointer, "glVertexAttribPointer") && Fetch(f.DeleteProgram, "glDeleteProgram") &&
           Fetch(f.DeleteShader, "glDeleteShader") && Fetch(f.GenFramebuffers, "glGenFramebuffers") &&
           Fetch(f.BindFramebuffer, "glBindFramebuffer") && Fetch(f.FramebufferTexture2D, "glFramebufferTexture2D") &&
           Fetch(f.CheckFramebufferStatus, "glCheckFramebufferStatus") &&
           Fetch(f.DeleteFramebuffers, "glDeleteFramebuffers") && Fetch(f.BlitFramebuffer, "glBlitFramebuffer");
}

// The shared shader bodies, under the version line desktop GL 2.1 wants.
const std::string VertexSource = std::string("#version 120\n") + SpriteVertexShader;
// One fragment source per program kind, indexed by the same kind number that Link and ProgramFor
// use.
const std::string FragmentSources[ProgramCount] = {
    std::string("#version 120\n") + SpriteFragmentShaders[0], std::string("#version 120\n") + SpriteFragmentShaders[1],
    std::string("#version 120\n") + SpriteFragmentShaders[2], std::string("#version 120\n") + SpriteFragmentShaders[3]};

// Drawing state lives in the GL context, not in these fields. The bound* fields only cache it, so
// UseBlend and Upload can skip repeated state changes.
struct GLBackEnd final : RenderBackEnd {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLFunctions gl{};
    GLuint programs[ProgramCount] = {};
    // -1 is GL's "no such uniform" location, whose uniform calls GL ignores. Link replaces it with
    // the real location.
    GLint viewportUniform[ProgramCount] = {-1, -1, -1, -1};
    GLuint vertexBuffer = 0, indexBuffer = 0;
    // A frame must survive presenting: a screen may draw on over a shown
    // frame. Where swapping keeps the back buffer (copying drivers, such as
    // Mesa's software ones) we draw into it; elsewhere the frame is drawn off
    // screen and copied to the window on Present.
    bool direct = false;
    // Made only when direct is false. Zero otherwise, which the destructor checks.
    GLuint frameBuffer = 0, frameTexture = 0;
    int width = 0, height = 0;
    // -1 matches no program or blend, so the first UseBlend always sets both.
    int boundProgram = -1, boundBlend = -1;
    GLuint boundTexture = 0;
    // ReleaseImage takes a texture out of this list, so the destructor never deletes the same name
    // twice.
    std::vector<GLuint> textures; // every texture made, freed with the context

    bool Init();
    bool SwapKeepsBackBuffer();
    bool CreateFrameBuffer();
    GLuint Compile(GLenum type, const char* source);
    bool Link(int kind);
    void Upload(ImageData& image);
    void UseBlend(int blend, bool plainWhite);
    void Clear() override;
    void DrawQuads(ImageData* image, int blend, const Vertex* vertices, int quads) override;
    void Submit() override { glFlush(); }
    bool SetVSync(bool on) override { return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0; }
    void Present() override;
    bool ReadPixels(int x, int y, int w, int h, uint8_t* rgba) override;
    void ReleaseImage(ImageData& image) override;
    ~GLBackEnd() override;
};

// Returns 0 when compilation fails, and Link treats 0 as failure.
GLuint GLBackEnd::Compile(GLenum type, const char* source)
{
    GLuint shader = gl.CreateShader(type);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

// The attribute locations must be bound before glLinkProgram to take effect. Locations 0, 1 and 2
// match the glVertexAttribPointer indices set up in Init.
bool GLBackEnd::Link(int kind)
{
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexSource.c_str());
    GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentSources[kind].c_str());
    if (!vs || !fs) return false;
    // ShapeProgram has no "image" sampler to point at a texture unit.
    const bool textured = kind != ShapeProgram;
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.BindAttribLocation(program, 0, "position");
    gl.BindAttribLocation(program, 1, "texcoord");
    gl.BindAttribLocation(program, 2, "colour");
    gl.LinkProgram(program);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    programs[kind] = program;
    viewportUniform[kind] = gl.GetUniformLocation(program, "viewport");
    // glUniform1i acts on the program in use, hence UseProgram first. The sampler is set to unit
    // 0, where Upload binds textures.
    gl.UseProgram(program);
    if (textured) gl.Uniform1i(gl.GetUniformLocation(program, "image"), 0);
    return true;
}

// Order matters here. SDL_GL_CreateContext makes the context current, and every fetch and GL call
// after it needs that. The buffer probe runs while the window's own framebuffer is still bound,
// before any offscreen one exists.
bool GLBackEnd::Init()
{
    context = SDL_GL_CreateContext(window);
    if (!context || !FetchAll(gl)) return false;
    SDL_GL_SetSwapInterval(0); // the program paces itself
    for (int kind = 0; kind < ProgramCount; ++kind)
        if (!Link(kind)) return false;
    // This is the drawable's size in pixels, which can differ from the window's size. The viewport
    // uniform, the offscreen texture and the row flip in ReadPixels all use it.
    SDL_GL_GetDrawableSize(window, &width, &height);
    glViewport(0, 0, width, height);
    direct = SwapKeepsBackBuffer();
    // CreateFrameBuffer leaves the offscreen buffer bound, so from here every draw and clear goes
    // into it.
    if (!direct && !CreateFrameBuffer()) return false;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    // Quad q uses vertices 4q to 4q+3 as two triangles, (0,1,2) and (0,2,3), sharing the diagonal
    // from 0 to 2. For q = 2, base is 8 and the indices are 8,9,10 and 8,10,11.
    std::vector<GLushort> indices(static_cast<size_t>(MaxQuads) * 6);
    for (int q = 0; q < MaxQuads; ++q) {
        auto base = static_cast<GLushort>(q * 4);
        GLushort* i = &indices[static_cast<size_t>(q) * 6];
        i[0] = base, i[1] = static_cast<GLushort>(base + 1), i[2] = static_cast<GLushort>(base + 2);
        i[3] = base, i[4] = static_cast<GLushort>(base + 2), i[5] = static_cast<GLushort>(base + 3);
    }
    gl.GenBuffers(1, &indexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                  GL_STATIC_DRAW);
    // Without vertex array objects, these bindings and attribute pointers stay in force for the
    // whole context. DrawQuads relies on that: it refills the buffer and draws without binding
    // anything again.
    gl.GenBuffers(1, &vertexBuffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    gl.EnableVertexAttribArray(0);
    gl.EnableVertexAttribArray(1);
    gl.EnableVertexAttribArray(2);
    // The offsets of x, u and r inside Vertex go in as byte offsets into the bound buffer. The
    // colour is four bytes, normalised to the range 0..1.
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
    // An error left by any setup step fails creation.
    return glGetError() == GL_NO_ERROR;
}

// Two swaps of two nearly black frames, each read back after its swap: a
// driver that flips buffers shows the other frame (or garbage) instead.
bool GLBackEnd::SwapKeepsBackBuffer()
{
    // Each probe leaves a byte value of 1 in one channel: want(1/255) = 1. With flipping buffers,
    // the second read finds the first probe's red frame, or stale pixels, instead of blue, so one
    // lucky match cannot pass both.
    constexpr float Probes[2][3] = {{1 / 255.0f, 0, 0}, {0, 0, 1 / 255.0f}};
    for (const auto& c : Probes) {
        glClearColor(c[0], c[1], c[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        GLubyte px[4] = {0, 0, 0, 0};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // A read that GL refuses counts as "not kept", which falls back to the offscreen frame.
        if (glGetError() != GL_NO_ERROR) return false;
        auto want = [](float f) { return static_cast<GLubyte>(f * 255 + 0.5f); };
        if (px[0] != want(c[0]) || px[1] != want(c[1]) || px[2] != want(c[2])) return false;
    }
    return true;
}

// The texture has no pixels until the first Clear. Nearest filtering suits the 1:1 copy in
// Present.
bool GLBackEnd::CreateFrameBuffer()
{
    glGenTextures(1, &frameTexture);
    glBindTexture(GL_TEXTURE_2D, frameTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &frameBuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameTexture, 0);
    // The frame texture replaced whatever texture was bound, so the cache is reset.
    boundTexture = 0;
    return gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// In offscreen mode the frame is copied at equal size into the window's back buffer, and then the
// window is swapped. The offscreen buffer is bound again for reading and drawing, so the next
// frame draws on top of the frame just shown.
void GLBackEnd::Present()
{
    if (direct) {
        SDL_GL_SwapWindow(window);
        return;
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
    gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
}

// Texture names belong to one graphics context. When GraphicsGeneration has moved on, or no
// texture exists yet, a new name is made. Marking the image dirty then forces its pixels to be
// sent again.
void GLBackEnd::Upload(ImageData& image)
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
    boundTexture = image.glTexture;
    // Clean images are only bound. The whole page (pageWidth by pageHeight, every frame's cell) is
    // re-sent only when dirty, for example after GrabImage.
    if (!image.dirty) return;
    GLint filter = (image.flags & FilteredImage) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Clamping keeps linear filtering at a page edge from blending in the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.pageWidth, image.pageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    image.dirty = false;
}

// The viewport uniform is set only when the program changes. Each program keeps its own uniform
// value, and width and height never change during the back end's life.
void GLBackEnd::UseBlend(int blend, bool plainWhite)
{
    const int kind = ProgramFor(blend, plainWhite);
    if (kind != boundProgram) {
        gl.UseProgram(programs[kind]);
        gl.Uniform2f(viewportUniform[kind], static_cast<float>(width), static_cast<float>(height));
        boundProgram = kind;
    }
    // The blend is compared on its own, because two blend modes can share one program.
    if (blend == boundBlend) return;
    boundBlend = blend;
    switch (blend) {
    // AlphaBlend mixes by source alpha. LightBlend adds colour scaled by alpha. ShadeBlend
    // multiplies the frame by the source colour. MaskBlend, SolidBlend and any other value draw
    // with blending off.
    case AlphaBlend: glEnable(GL_BLEND), glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case LightBlend: glEnable(GL_BLEND), glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case ShadeBlend: glEnable(GL_BLEND), glBlendFunc(GL_DST_COLOR, GL_ZERO); break;
    default: glDisable(GL_BLEND); break;
    }
}

void GLBackEnd::Clear()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GLBackEnd::DrawQuads(ImageData* image, int blend, const Vertex* vertices, int quads)
{
    if (!image || quads <= 0) return;
    // A plainWhite image is uploaded only under ShadeBlend. Otherwise its pixels are never sent,
    // and whatever texture was bound before stays bound.
    if (!image->plainWhite || blend == ShadeBlend) Upload(*image);
    UseBlend(blend, image->plainWhite);
    quads = std::min(quads, MaxQuads);
    // Orphan the buffer each time so the driver never waits on the last draw.
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads) * 4 * static_cast<GLsizeiptr>(sizeof(Vertex)),
                  vertices, GL_STREAM_DRAW);
    // This uses six indices per quad from the static index buffer, starting at offset 0.
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
}

// y counts from the window's top, but GL counts from the bottom. With height 600, y 0 and h 10,
// the read starts at GL row 590. The rows come back bottom-up and are reversed into rgba.
bool GLBackEnd::ReadPixels(int x, int y, int w, int h, uint8_t* rgba)
{
    std::vector<uint8_t> flipped(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // In offscreen mode the read framebuffer is the frame buffer bound in CreateFrameBuffer and
    // Present, so its colour attachment is read.
    glReadBuffer(direct ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glReadPixels(x, height - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    // GL counts rows from the bottom.
    for (int row = 0; row < h; ++row)
        std::copy_n(&flipped[static_cast<size_t>(h - 1 - row) * w * 4], static_cast<size_t>(w) * 4,
                    &rgba[static_cast<size_t>(row) * w * 4]);
    // Alpha is forced to 255, whatever blending left in the buffer, so the caller gets opaque
    // pixels.
    for (int i = 0; i < w * h; ++i) rgba[static_cast<size_t>(i) * 4 + 3] = 255;
    // Returns false on any pending GL error, and the caller then keeps its own pixels.
    return glGetError() == GL_NO_ERROR;
}

void GLBackEnd::ReleaseImage(ImageData& image)
{
    // Zeroing glTexture makes the next Upload of this image create a fresh texture.
    if (image.glTexture == 0) return;
    glDeleteTextures(1, &image.glTexture);
    std::erase(textures, image.glTexture);
    image.glTexture = 0;
}

// GL objects can only be deleted while the context exists, so everything goes before
// SDL_GL_DeleteContext. Names still zero because Init stopped early are skipped.
GLBackEnd::~GLBackEnd()
{
    if (context) {
        if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        for (GLuint p : programs)
            if (p) gl.DeleteProgram(p);
        if (vertexBuffer) gl.DeleteBuffers(1, &vertexBuffer);
        if (indexBuffer) gl.DeleteBuffers(1, &indexBuffer);
        if (frameBuffer) gl.DeleteFramebuffers(1, &frameBuffer);
        if (frameTexture) glDeleteTextures(1, &frameTexture);
        SDL_GL_DeleteContext(context);
    }
}

} // namespace

// The object is returned whichever way Init went, with ok telling which. Deleting it frees
// whatever Init managed to make.
RenderBackEnd* CreateGLBackEnd(void* sdlWindow, bool& ok)
{
    auto* backEnd = new GLBackEnd;
    backEnd->window = static_cast<SDL_Window*>(sdlWindow);
    ok = backEnd->Init();
    return backEnd;
}
