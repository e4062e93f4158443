#pragma once
// The save files of the game (the player list, the player files, the score
// table) go through the application's file functions; these helpers add what
// every one of them does the same way: reading a whole file, writing it so
// that every user may use it, setting a damaged file aside and removing the
// temporaries an interrupted save left behind.
#include <string>

namespace Kavo {

class Buffer;

// Reads the whole file; false when it is missing or cannot be read.
bool ReadSaveFile(const std::string& path, Buffer& out);
// Whether the save file is there, asked through the application when one
// runs, so that a demo records the answer and its replay is given the same
// one (the files a recording left behind must not steer the replay).
bool SaveFileExists(const std::string& path);
// Writes the file whole (the old one stays when the save fails) and opens it
// to every user of the machine.
bool WriteSaveFile(const std::string& path, Buffer& data);
// Removes the temporaries a save of this file left when it was cut short.
void RemoveSaveLeftovers(const std::string& path);
// Renames a damaged file to "<file>.bad" (".bad2", ".bad3" ... when taken; an
// existing file is never replaced) and warns the player (stderr, and the
// game's notices when a game runs): which file by its leaf name, why, under
// which name it was kept and what it means for the game. Returns the new
// name, empty when the rename failed. A replayed demo warns as its recording
// did but renames nothing (nor does KeepDeletedFile).
std::string SetAsideDamagedFile(const std::string& path, const std::string& reason);
// Renames a player's file to "<file>.deleted" (".deleted2" ... when taken; an
// existing file is never replaced). False when there was no file or the
// rename failed.
bool KeepDeletedFile(const std::string& path);
// The first free name of path + suffix, path + suffix + "2", ...; empty when
// none of the first thousand is free.
std::string FreeAsideName(const std::string& path, const std::string& suffix);

}  // namespace Kavo
