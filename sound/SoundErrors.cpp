/*
 * Turns errSnd_e codes into category and message texts from a fixed 33-entry table.
 */
#include "sound/SoundErrors.h"

namespace {

// The texts as the sound library has always written them.
const char* const kMessages[33] = {
    nullptr,
    "Error creating direct sound",
    "Error setting cooperative level",
    "Error creating primary buffer",
    "Error setting primary buffer format",
    "Error creating  listener",
    "Bad file format",
    "Bad params",
    "Bad initialization",
    "Bad file data",
    "Error restoring buffer",
    "Error locking buffer",
    "Error reading buffer",
    "Error reseting file",
    "Error parsing file",
    "Error reding file",
    "Error getting status",
    "Error getting free buffer",
    "Error filling buffer",
    "Out from memory",
    "Error  duplicating sound buffer",
    "Error getting current position",
    "Error creating sound buffer",
    "Error quering interface",
    nullptr,
    "Error getting 3D buffer interface",
    "Error setting cone orientation",
    "Error setting position",
    "Error setting listener parameters",
    "Error setting volume",
    "Error setting current position",
    "Error stopping sound",
    "Error playing sound",
};

}  // namespace

// The same category text for every code.
const char* errSnd_e::GetCategory() const { return "Sound errror"; }

const char* errSnd_e::GetMessage() const {
    // Codes 0 and 24 have no entry and codes 33 or above are past the table, so they give the
    // unknown text; code 7, for instance, gives "Bad params".
    if (code < 33 && kMessages[code] != nullptr) return kMessages[code];
    return "Sond unknown errror";
}
