#pragma once
// The test hook QUILLORY_STATE_DUMP=FILE: the game's state as JSON (screen,
// open dialogs, every control of them, the window's presentation rectangle,
// players and the current mode record), written atomically once per update
// when it changed. Off unless the variable is set.
#include <string>

namespace Kavo {

class GameApp;
class UiLoader;
class Widget;

// Appends the controls a loader built, one JSON object each, with a leading
// comma unless out ends with '['. Controls outside any container that drawnBy
// draws itself, at its own corner, are placed at that corner.
void DumpControls(const std::string& owner, UiLoader* loader, std::string& out, const Widget* drawnBy = nullptr);
// The JSON text of the game's state.
std::string BuildStateDump(GameApp& app);
// A string as a JSON string literal.
std::string JsonString(const std::string& text);

// With QUILLORY_STATE_LOG=FILE as well, every state written is also appended
// to FILE after a line "@ UPDATE VARIABLE" (the update count it was written
// in): the run's states in order, for comparing a run with its replay.
class StateDumper {
public:
    // Reads the variables once.
    explicit StateDumper(const char* variable = "QUILLORY_STATE_DUMP");
    // Writes the state when it differs from the last one written.
    void Tick(GameApp& app);
    void Write(const std::string& state);
    bool Active() const { return !mPath.empty(); }

    std::string mVariable;
    std::string mPath;
    std::string mLogPath;
    std::string mLast;
};

}  // namespace Kavo
