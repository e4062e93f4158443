#pragma once
// The JPEG-2000 codec behind a small entry-point table: open a stream through
// caller callbacks, ask its size, decode it into a 32-bit buffer. Results
// follow the codec convention: 0 is success, anything else an error code whose
// text J2K_getErrorStr gives.
#include <cstdint>

namespace J2K {

// Read up to theCount bytes into theBuffer; the number read (0 at the end).
using ReadFunc = unsigned int (*)(void* theBuffer, unsigned int theCount, void* theUser);
// Move to an absolute position; 0 on success.
using SeekFunc = int (*)(unsigned int thePosition, void* theUser);
using CloseFunc = void (*)(void* theUser);

struct StreamCallbacks {
    ReadFunc mRead;
    SeekFunc mSeek;
    CloseFunc mClose;  // called when the stream is closed
};

struct Image;

struct EntryPoints {
    int (*getVersion)();
    Image* (*OpenCustom)(const StreamCallbacks* theCallbacks, void* theUser);
    Image* (*OpenFile)(const char* theFileName);
    void (*Close)(Image* theImage);
    // Width, height and component count of the full-resolution image.
    int (*GetInfo)(Image* theImage, int* theWidth, int* theHeight, int* theComponents);
    int (*GetResolutionDimensions)(Image* theImage, int theLevel, int* theWidth, int* theHeight);
    // Decodes into theBuffer (theSize bytes, thePitch bytes per row). Options:
    // "bpp=4" gives 0xAARRGGBB words, "rl=N" the resolution level.
    int (*Decode)(Image* theImage, unsigned char* theBuffer, int theSize, const char* theOptions,
                  int thePitch);
    int (*getLastError)();
    const char* (*getErrorStr)(int theError);
};

// The codec's entry points; version 0x120000 or later.
const EntryPoints& GetEntryPoints();

}  // namespace J2K
