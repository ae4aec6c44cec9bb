// OpenAL, opened when a window asks for the sound device.
#include <AL/al.h>
#include <AL/alc.h>

#include "engine/core/SharedLibrary.h"

// Names the OpenAL shared library and lists the functions the sound output takes from it.
// MakeOpenALOutput opens the library through OpenALLibrary() before its first al or alc call, and
// gives up with the reason when that fails, so a machine without OpenAL ends up with no device
// output instead of a crash. Each entry gives the return type, the name, the parameter list and
// then the same arguments by name in the same order. The types follow the declarations in the AL
// headers included above. An OpenAL call newly used by the output needs its own entry here, and
// the entries hold no state of their own.
TB_SHARED_LIBRARY(OpenALLibrary, "sound (OpenAL)", "libopenal.so.1")

// The OpenAL functions the sound output uses.
// clang-format off
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alBufferData, (ALuint buffer, ALenum format, const ALvoid *data, ALsizei size, ALsizei freq), (buffer, format, data, size, freq))
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alDeleteBuffers, (ALsizei n, const ALuint *buffers), (n, buffers))
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alDeleteSources, (ALsizei n, const ALuint *sources), (n, sources))
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alGenBuffers, (ALsizei n, ALuint *buffers), (n, buffers))
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alGenSources, (ALsizei n, ALuint *sources), (n, sources))
TB_LIBRARY_FUNCTION(OpenALLibrary(), ALenum, alGetError, (void), ())
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alGetSourcef, (ALuint source, ALenum param, ALfloat *value), (source, param, value))
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alGetSourcei, (ALuint source, ALenum param, ALint *value), (source, param, value))
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alListenerf, (ALenum param, ALfloat value), (param, value))
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alSource3f, (ALuint source, ALenum param, ALfloat value1, ALfloat value2, ALfloat value3), (source, param, value1, value2, value3))
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alSourcePlay, (ALuint source), (source))
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alSourceStop, (ALuint source), (source))
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alSourcef, (ALuint source, ALenum param, ALfloat value), (source, param, value))
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alSourcei, (ALuint source, ALenum param, ALint value), (source, param, value))
TB_LIBRARY_FUNCTION(OpenALLibrary(), ALCboolean, alcCloseDevice, (ALCdevice *device), (device))
TB_LIBRARY_FUNCTION(OpenALLibrary(), ALCcontext*, alcCreateContext, (ALCdevice *device, const ALCint* attrlist), (device, attrlist))
TB_LIBRARY_FUNCTION(OpenALLibrary(), void, alcDestroyContext, (ALCcontext *context), (context))
TB_LIBRARY_FUNCTION(OpenALLibrary(), ALCcontext*, alcGetCurrentContext, (void), ())
TB_LIBRARY_FUNCTION(OpenALLibrary(), ALCboolean, alcMakeContextCurrent, (ALCcontext *context), (context))
TB_LIBRARY_FUNCTION(OpenALLibrary(), ALCdevice*, alcOpenDevice, (const ALCchar *devicename), (devicename))
// clang-format on
