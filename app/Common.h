#pragma once
// String, path and system helpers shared by the framework and the game.
#include <cstdarg>
#include <cstdint>
#include <string>

namespace Kavo {

// Formatting and text.
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vStrFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// Formatted text to the debugger output (see plat::OutputDebugString).
void OutputDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string StringToUpper(const std::string& s);
std::string StringToLower(const std::string& s);
// Each byte becomes the wide character of the same value (Latin-1).
std::wstring StringToWString(const std::string& s);
std::string StringToAppString(const std::string& s);
std::wstring AppStringToWString(const std::string& s);
// The inverse of StringToWString: characters above 255 become '?'.
std::string WStringToString(const std::wstring& w);
std::string WStringToAppString(const std::wstring& w);
// Without leading and trailing white space (isspace).
std::string Trim(const std::string& s);
// 1234567 -> "1,234,567"; a negative number gives "".
std::string CommaSeparate(int n);
// a + b, stopping at the ends of the int range instead of overflowing.
int SaturatingAdd(int a, int b);
// Index of the first case-insensitive occurrence of word in text, or -1.
int StrFindNoCase(const char* text, const char* word);
bool StringLessNoCase(const std::string& a, const std::string& b);

// Number parsing: out is 0 and the result false at the first character that
// does not belong.
bool StringToInt(const std::string& text, int& out);
bool StringToDouble(const std::string& text, double& out);
bool HexStringToInt(const std::string& text, int& out);

// Paths; a slash is '\' or '/'.
std::string GetFileNamePart(const std::string& path);
std::string GetFileName(const std::string& path, bool noExtension = false);
std::string GetFileDir(const std::string& path, bool keepSlash = false);
std::string RemoveTrailingSlash(const std::string& path);
std::string AddTrailingSlash(const std::string& path, bool backslash = true);
// The path taken relative to the folder base.
std::string GetPathFrom(const std::string& path, const std::string& base);
// Creates every missing folder of the path; failures are ignored.
void MkDir(const std::string& path);
// Deletes a folder with everything in it (symbolic links are removed, never
// followed); true when everything was deleted.
bool Deltree(const std::string& path);
std::string GetAppDataFolder();
// Stores the folder, ending it in '\' unless it is empty or ends in a slash.
void SetAppDataFolder(const std::string& path);
// Last write time in seconds since 1970-01-01 UTC; 0 when nothing is found.
// The last component may hold wildcards (the first match counts).
int GetFileWriteTime(const std::string& path);
// Player files live in the per-user folder and stay private: nothing to do.
bool AllowAllAccess(const std::string& path);

// System.
bool IsWin9x();
bool IsVistaOrLater();
// Symbolic name of a display or sound result code; other codes as "%x".
std::string GetDirectXErrorName(int32_t code);

}  // namespace Kavo
