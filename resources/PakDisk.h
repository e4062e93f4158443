#pragma once
// The disk side of the pak file layer: data paths written with '\' or '/' in
// any letter case, resolved by the platform file layer.

#include <cstdio>

#include "resources/PakInterface.h"

namespace plat {
class ReadOnlyFile;
}

struct PakDiskFind;

// fopen of a data path.
std::FILE* PakDiskFOpen(const char* path, const char* mode);
// Opens a data path for positional reads.
bool PakDiskOpen(const char* path, plat::ReadOnlyFile& file);
// FindFirstFileA / FindNextFileA / FindClose over a data path pattern with
// '*' and '?' in its last component. FindFirst returns null when nothing
// matches.
PakDiskFind* PakDiskFindFirst(const char* pattern, PakFindData* data);
bool PakDiskFindNext(PakDiskFind* find, PakFindData* data);
void PakDiskFindClose(PakDiskFind* find);
