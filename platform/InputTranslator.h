#pragma once
// Turns the desktop's input and window events into the Windows messages the
// window procedure expects: key down/up with virtual-key codes (system
// variants while Alt is held and for F10), characters as the Windows key
// translation gives them, mouse moves coalesced to the latest position, button
// downs with double-clicks, wheel notches of 120, activation, minimise,
// maximise, restore, move, close, paint, display change and session end.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinDefs.h"

namespace plat {

class Window;

struct Msg {
    Window* window = nullptr;
    uint32_t message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
};

// One desktop event in neutral form (the window code fills it from SDL).
struct RawInput {
    enum Kind {
        KeyDown,
        KeyUp,
        Text,         // text: UTF-8 as typed
        MouseMove,    // x, y: client pixels
        ButtonDown,   // button 1 left, 2 middle, 3 right; clicks: 1, 2, ...
        ButtonUp,
        Wheel,        // wheel: notches, positive away from the user
        FocusGained,
        FocusLost,
        Minimized,
        Maximized,
        Restored,     // x, y: client width and height
        Moved,        // x, y: client origin on the desktop
        Close,
        Exposed,
        DisplayChanged,  // x, y: desktop width and height
        EndSession,
    };
    Kind kind = KeyDown;
    int vk = 0;          // virtual-key code (key events)
    bool repeat = false; // auto-repeated key down
    std::string text;
    int x = 0, y = 0;
    int button = 0;
    int clicks = 1;
    int wheel = 0;
};

// Virtual-key code of an SDL key code (0 when the key has none).
int VirtualKeyFromSdlKey(int sdlKey);
// As above, for a key pressed at `scancode` (the USB usage SDL reports: 4 is
// the key where US keyboards have A, 29 Z). A letter key whose layout gives
// no Latin letter (Cyrillic, Greek) still gives VK_A..VK_Z from its position,
// as Windows does, so that Ctrl+C and Ctrl+V work on every layout.
int VirtualKeyFromSdlKey(int sdlKey, int scancode);
// Virtual-key code of a key named as SDL names it ("A", "F10", "Return",
// "Left Alt", ...), 0 for an unknown name. Lets tests speak of keys by name.
int VirtualKeyFromKeyName(const char* name);

class InputTranslator {
public:
    // Appends the messages of one event to `out`, all addressed to `window`.
    // Mouse moves are held back and merged until the next other event or
    // Flush(), so a burst of moves gives one WM_MOUSEMOVE at the last position.
    void Translate(const RawInput& in, Window* window, std::vector<Msg>& out);
    // Emits the held-back mouse move, if any.
    void Flush(std::vector<Msg>& out);

    bool ShiftDown() const { return shift_; }
    bool CtrlDown() const { return ctrl_; }
    bool AltDown() const { return alt_; }
    // Forgets held keys and buttons (the window lost the focus).
    void Reset();
    // Takes the modifiers as the desktop holds them now (after a focus change
    // or a window remade: key-ups sent meanwhile may have gone to a window
    // that is no more). A modifier held here but no longer down gives its
    // key-up to `window`, so that whoever counts held keys hears of it; one
    // down now is only noted, as Windows' key state would show it.
    void SyncModifiers(bool shift, bool ctrl, bool alt, Window* window, std::vector<Msg>& out);

private:
    WPARAM MouseKeyState() const;
    void Key(const RawInput& in, Window* window, std::vector<Msg>& out);

    bool shift_ = false, ctrl_ = false, alt_ = false;
    unsigned buttons_ = 0;  // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON
    bool movePending_ = false;
    Msg pendingMove_;
};

}  // namespace plat
