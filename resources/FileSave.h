#pragma once
// Whole-file saves of data files: written to a temporary file beside the
// target and renamed over it, so a failed save never leaves a cut-off file.

#include <cstddef>
#include <string>

// False when the file could not be written completely or renamed.
bool SaveFileAtomically(const std::string& path, const void* data, size_t size);
