#pragma once
// Process services the shell needs: the current folder and the program file.
#include <string>

namespace plat {

// Makes `folder` ('\' or '/' separators, any letter case) the current folder.
bool SetCurrentFolder(const std::string& folder);
// Full path of the running program file (from /proc/self/exe).
std::string GetProgramPath();

}  // namespace plat
