// gl_shaders.h - the sprite shaders both GL back ends compile: desktop
// OpenGL 2.1 (render_gl.cpp, "#version 120") and WebGL 1 (web/render_webgl.cpp,
// GLSL ES 1.00 with a precision line), and which of them each blend mode
// uses. Each prepends its own first line; the bodies use only what both
// languages share.
#pragma once

#include "platform.h"

constexpr const char* SpriteVertexShader = R"(uniform vec2 viewport;
attribute vec2 position;
attribute vec2 texcoord;
attribute vec4 colour;
varying vec2 uv;
varying vec4 tint;
void main() {
    uv = texcoord;
    tint = colour;
    gl_Position = vec4(position.x * 2.0 / viewport.x - 1.0, 1.0 - position.y * 2.0 / viewport.y, 0.0, 1.0);
}
)";

// Plain: texel times tint. Mask: texels under half alpha are not drawn, the
// rest are opaque. Shade: the destination is multiplied by the tinted texel,
// faded to white where the texel is transparent. Shape: the tint alone, for
// shapes, whose texture is one white texel (same colour, no texture fetch).
constexpr int ProgramCount = 4;
enum ProgramKind { PlainProgram = 0, MaskProgram = 1, ShadeProgram = 2, ShapeProgram = 3 };

// The program a blend mode draws with. The white texel changes nothing but
// under Mask (alpha 1 passes) and Shade (multiplies by the tint): the tint
// alone gives the same colour.
constexpr int ProgramFor(int blend, bool plainWhite)
{
    const int kind = blend == MaskBlend ? MaskProgram : blend == ShadeBlend ? ShadeProgram : PlainProgram;
    return plainWhite && kind != ShadeProgram ? ShapeProgram : kind;
}

constexpr const char* SpriteFragmentShaders[ProgramCount] = {
    R"(uniform sampler2D image;
varying vec2 uv;
varying vec4 tint;
void main() { gl_FragColor = texture2D(image, uv) * tint; }
)",
    R"(uniform sampler2D image;
varying vec2 uv;
varying vec4 tint;
void main() {
    vec4 t = texture2D(image, uv);
    if (t.a < 0.5) discard;
    gl_FragColor = vec4(t.rgb * tint.rgb, 1.0);
}
)",
    R"(uniform sampler2D image;
varying vec2 uv;
varying vec4 tint;
void main() {
    vec4 t = texture2D(image, uv);
    gl_FragColor = vec4(mix(vec3(1.0), t.rgb * tint.rgb, t.a), 1.0);
}
)",
    R"(varying vec4 tint;
void main() { gl_FragColor = tint; }
)"};
