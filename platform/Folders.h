#pragma once
// Well-known folders. Every result is an absolute native path ending in '/'.
#include <string>
#include <string_view>

namespace plat {

// The folder the running program lives in (from /proc/self/exe).
std::string GetProgramFolder();
// $XDG_DATA_HOME, else ~/.local/share.
std::string GetUserDataRoot();
// The per-user application-data folder: data root, then company, then product
// (an empty company or product is left out). Not created here.
std::string GetUserDataFolder(std::string_view company, std::string_view product);
// $XDG_CONFIG_HOME, else ~/.config: where the registry file lives.
std::string GetUserConfigFolder();
// $HOME, else the password database's home of the user, else "/tmp/".
std::string GetHomeFolder();

}  // namespace plat
