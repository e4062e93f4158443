#pragma once
// Debugger output. Texts go to stderr when the environment variable
// QUILLORY_DEBUG is set (to anything but "0"), and nowhere otherwise.

namespace plat {

void OutputDebugString(const char* text);
bool DebugOutputEnabled();

}  // namespace plat
