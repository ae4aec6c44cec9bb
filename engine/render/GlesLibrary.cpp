// OpenGL ES, opened when the renderer starts drawing in a window.
#include <GLES3/gl3.h>

#include "engine/core/SharedLibrary.h"

namespace tb {
// Gives the one SharedLibrary object that stands for OpenGL ES in this process. The
// TB_LIBRARY_FUNCTION lines below pass the expression GlesLibrary() along with a GL function's
// return type, name, parameter list and argument list, so the entries refer to the same object.
// Renderer::Init calls Open on it in GL mode, except under Emscripten, before it creates the GL
// backend; in headless mode Init does not open it. A GL function newly used by the renderer gets
// its own entry here, and since parameters and arguments are written out separately, both lists
// must name the same things in the same order.
SharedLibrary& GlesLibrary() {
    // A function-local static is built on the first call, and C++11 guarantees that this happens
    // once even when several threads arrive together. It also avoids the unspecified order in
    // which globals of different source files are initialised: code running before main may call
    // GlesLibrary() and still get a finished object. The list holds a single file name, the one
    // with the major version on it, which is what Linux systems install for running programs; the
    // bare .so name usually comes with development packages. By convention the OpenGL ES 3
    // functions live in the library named for version 2, so this name and gl3.h go together.
    static SharedLibrary lib("OpenGL ES", {"libGLESv2.so.2"});
    // Returning a reference matters, because Open in Renderer::Init has to act on the very object
    // that the GL entries below name; a copy would be a separate library object, and opening it
    // would leave this one as it was. The reference stays good from the first call until static
    // objects are destroyed at the end of the program, so a caller may hold on to it but must not
    // delete it. Calling the function again costs little more than a check that the object has
    // been built, so there is no need to cache the result.
    return lib;
}
}  // namespace tb

using tb::GlesLibrary;

// The GL functions the renderer uses.
// clang-format off
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glActiveTexture, (GLenum texture), (texture))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glAttachShader, (GLuint program, GLuint shader), (program, shader))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar *name), (program, index, name))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glBlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha), (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glBufferData, (GLenum target, GLsizeiptr size, const void *data, GLenum usage), (target, size, data, usage))
TB_LIBRARY_FUNCTION(GlesLibrary(), GLenum, glCheckFramebufferStatus, (GLenum target), (target))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glClear, (GLbitfield mask), (mask))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glCompileShader, (GLuint shader), (shader))
TB_LIBRARY_FUNCTION(GlesLibrary(), GLuint, glCreateProgram, (void), ())
TB_LIBRARY_FUNCTION(GlesLibrary(), GLuint, glCreateShader, (GLenum type), (type))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glDeleteBuffers, (GLsizei n, const GLuint *buffers), (n, buffers))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glDeleteFramebuffers, (GLsizei n, const GLuint *framebuffers), (n, framebuffers))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glDeleteProgram, (GLuint program), (program))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glDeleteShader, (GLuint shader), (shader))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glDeleteTextures, (GLsizei n, const GLuint *textures), (n, textures))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glDisable, (GLenum cap), (cap))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glDisableVertexAttribArray, (GLuint index), (index))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void *indices), (mode, count, type, indices))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glEnable, (GLenum cap), (cap))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glEnableVertexAttribArray, (GLuint index), (index))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glFinish, (void), ())
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), (target, attachment, textarget, texture, level))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glGenBuffers, (GLsizei n, GLuint *buffers), (n, buffers))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glGenFramebuffers, (GLsizei n, GLuint *framebuffers), (n, framebuffers))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glGenTextures, (GLsizei n, GLuint *textures), (n, textures))
TB_LIBRARY_FUNCTION(GlesLibrary(), GLenum, glGetError, (void), ())
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glGetIntegerv, (GLenum pname, GLint *data), (pname, data))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glGetProgramBinary, (GLuint program, GLsizei bufSize, GLsizei *length, GLenum *binaryFormat, void *binary), (program, bufSize, length, binaryFormat, binary))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glGetProgramiv, (GLuint program, GLenum pname, GLint *params), (program, pname, params))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (shader, bufSize, length, infoLog))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glGetShaderiv, (GLuint shader, GLenum pname, GLint *params), (shader, pname, params))
TB_LIBRARY_FUNCTION(GlesLibrary(), const GLubyte *, glGetString, (GLenum name), (name))
TB_LIBRARY_FUNCTION(GlesLibrary(), GLint, glGetUniformLocation, (GLuint program, const GLchar *name), (program, name))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glLinkProgram, (GLuint program), (program))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glPixelStorei, (GLenum pname, GLint param), (pname, param))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glProgramBinary, (GLuint program, GLenum binaryFormat, const void *binary, GLsizei length), (program, binaryFormat, binary, length))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glProgramParameteri, (GLuint program, GLenum pname, GLint value), (program, pname, value))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels), (x, y, width, height, format, type, pixels))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glShaderSource, (GLuint shader, GLsizei count, const GLchar *const*string, const GLint *length), (shader, count, string, length))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glTexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void *pixels), (target, level, internalformat, width, height, border, format, type, pixels))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glUniform1f, (GLint location, GLfloat v0), (location, v0))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glUniform1i, (GLint location, GLint v0), (location, v0))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glUniform2f, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glUniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3), (location, v0, v1, v2, v3))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glUseProgram, (GLuint program), (program))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *pointer), (index, size, type, normalized, stride, pointer))
TB_LIBRARY_FUNCTION(GlesLibrary(), void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
// clang-format on
