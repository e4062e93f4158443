/*
 * Turns neutral desktop events into Windows-style messages appended to a caller's vector. The
 * translator tracks Shift, Ctrl, Alt and the held mouse buttons. That state decides the lparam
 * bits of key messages, whether the system variants are used, which characters follow a key, and
 * the MK flags of mouse messages. A mouse move is only stored; Flush emits it, and every other
 * event and SyncModifiers call Flush first, so messages stay in event order. The free functions
 * map SDL key codes and names to virtual-key codes.
 */
#include "platform/InputTranslator.h"

#include <SDL.h>

#include "platform/Cp1252.h"

namespace plat {

int VirtualKeyFromSdlKey(int key) {
    // SDL letter keycodes are lowercase ASCII and virtual keys are uppercase: 'q' gives 'Q'. Digit
    // keys already match the virtual-key digits.
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    if (key >= '0' && key <= '9') return key;
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_CLEAR: return VK_CLEAR;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_KP_0: return VK_NUMPAD0;
    // The keypad digits use consecutive codes counted from VK_NUMPAD0.
    case SDLK_KP_1: return VK_NUMPAD0 + 1;
    case SDLK_KP_2: return VK_NUMPAD0 + 2;
    case SDLK_KP_3: return VK_NUMPAD0 + 3;
    case SDLK_KP_4: return VK_NUMPAD0 + 4;
    case SDLK_KP_5: return VK_NUMPAD0 + 5;
    case SDLK_KP_6: return VK_NUMPAD0 + 6;
    case SDLK_KP_7: return VK_NUMPAD0 + 7;
    case SDLK_KP_8: return VK_NUMPAD0 + 8;
    case SDLK_KP_9: return VK_NUMPAD0 + 9;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: break;
    }
    // F1 to F12 are consecutive on both sides, so F10 gives VK_F1 + 9.
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    // 0 means no virtual key. Key() ignores such events.
    return 0;
}

int VirtualKeyFromSdlKey(int key, int scancode) {
    const int vk = VirtualKeyFromSdlKey(key);
    // Used only when the keycode gave nothing. For example, SDL_SCANCODE_C is SDL_SCANCODE_A + 2,
    // which gives 'C'.
    if (vk == 0 && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    return vk;
}

int VirtualKeyFromKeyName(const char* name) {
    const SDL_Keycode key = SDL_GetKeyFromName(name);
    // An unknown name gives SDLK_UNKNOWN from SDL, and 0 here.
    return key == SDLK_UNKNOWN ? 0 : VirtualKeyFromSdlKey(key);
}

// Sends no key-ups and leaves a pending mouse move in place.
void InputTranslator::Reset() {
    shift_ = ctrl_ = alt_ = false;
    buttons_ = 0;
}

void InputTranslator::SyncModifiers(bool shift, bool ctrl, bool alt, Window* window, std::vector<Msg>& out) {
    // Emits the pending move first, so it comes before any key-up generated here.
    Flush(out);
    const struct {
        bool& held;
        bool now;
        int vk;
    } keys[] = {{shift_, shift, VK_SHIFT}, {ctrl_, ctrl, VK_CONTROL}, {alt_, alt, VK_MENU}};
    for (const auto& k : keys) {
        if (k.held && !k.now) {
            RawInput up;
            up.kind = RawInput::KeyUp;
            up.vk = k.vk;
            // Going through Key() gives the key-up the same lparam bits and SYS choice as a real
            // release: an Alt release becomes WM_SYSKEYUP.
            Key(up, window, out);
        }
        k.held = k.now;
    }
}

// Alt has no MK flag, so only Shift and Ctrl join the button bits.
WPARAM InputTranslator::MouseKeyState() const {
    WPARAM w = buttons_;
    if (shift_) w |= MK_SHIFT;
    if (ctrl_) w |= MK_CONTROL;
    return w;
}

void InputTranslator::Flush(std::vector<Msg>& out) {
    if (movePending_) {
        out.push_back(pendingMove_);
        movePending_ = false;
    }
}

void InputTranslator::Key(const RawInput& in, Window* window, std::vector<Msg>& out) {
    const int vk = in.vk;
    const bool down = in.kind == RawInput::KeyDown;
    // Modifier state as it is after this event, the way Windows reports it.
    if (vk == VK_SHIFT) shift_ = down;
    if (vk == VK_CONTROL) ctrl_ = down;
    const bool altBefore = alt_;
    if (vk == VK_MENU) alt_ = down;
    // Modifier state is updated before this return, but a key with no virtual code sends nothing.
    if (vk == 0) return;

    // lparam: repeat count 1, context bit 29 with Alt, previous-state bit 30,
    // transition bit 31 on release.
    uint32_t lp = 1;
    // On an Alt release alt_ is already false, but altBefore keeps bit 29 set, as Windows reports
    // it.
    if (alt_ || (vk == VK_MENU && altBefore)) lp |= 1u << 29;
    // Bit 30 is set for auto-repeats and for every release.
    if (!down || in.repeat) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;

    // Any key while Alt is held, Alt itself, and F10 use WM_SYSKEYDOWN and WM_SYSKEYUP.
    const bool system = alt_ || vk == VK_MENU || vk == VK_F10;
    Msg m{window, 0, static_cast<WPARAM>(vk), static_cast<LPARAM>(lp)};
    if (down) {
        m.message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
        out.push_back(m);
        // The characters that Windows' key translation makes from keys rather
        // than from typed text.
        int ch = -1;
        if (vk == VK_BACK) ch = 8;
        else if (vk == VK_TAB) ch = 9;
        else if (vk == VK_RETURN) ch = 13;
        else if (vk == VK_ESCAPE) ch = 27;
        // Alt without Ctrl turns letters and digits into WM_SYSCHAR: Alt+F gives 'f', Alt+Shift+F
        // gives 'F'. Backspace, Tab, Return and Escape give their control codes here too.
        if (alt_ && !ctrl_) {
            if (vk >= 'A' && vk <= 'Z') ch = shift_ ? vk : vk - 'A' + 'a';
            else if (vk >= '0' && vk <= '9') ch = vk;
            if (ch >= 0) out.push_back(Msg{window, WM_SYSCHAR, static_cast<WPARAM>(ch), static_cast<LPARAM>(lp)});
        } else if (ctrl_ && !alt_ && vk >= 'A' && vk <= 'Z') {
            // Ctrl plus a letter gives control codes 1 to 26; Ctrl+C gives 3.
            out.push_back(Msg{window, WM_CHAR, static_cast<WPARAM>(vk - 'A' + 1), static_cast<LPARAM>(lp)});
        } else if (ch >= 0 && !alt_) {
            out.push_back(Msg{window, WM_CHAR, static_cast<WPARAM>(ch), static_cast<LPARAM>(lp)});
        }
    } else {
        m.message = system || altBefore ? WM_SYSKEYUP : WM_KEYUP;
        out.push_back(m);
    }
}

void InputTranslator::Translate(const RawInput& in, Window* window, std::vector<Msg>& out) {
    if (in.kind == RawInput::MouseMove) {
        // Each move overwrites the previous one, and the button and modifier state is taken at the
        // time of the move.
        pendingMove_ = Msg{window, WM_MOUSEMOVE, MouseKeyState(), MakeLParam(in.x, in.y)};
        movePending_ = true;
        return;
    }
    Flush(out);
    switch (in.kind) {
    case RawInput::KeyDown:
    case RawInput::KeyUp:
        Key(in, window, out);
        break;
    case RawInput::Text: {
        // Typed text with Ctrl or Alt held is made from the keys above.
        if (ctrl_ || alt_) break;
        // Text is converted to CP1252 first. Bytes below 32 are dropped because those control
        // characters come from Key(). The lparam of 1 is the repeat count.
        for (unsigned char c : Utf8ToCp1252(in.text))
            if (c >= 32) out.push_back(Msg{window, WM_CHAR, c, 1});
        break;
    }
    case RawInput::ButtonDown:
    case RawInput::ButtonUp: {
        const bool down = in.kind == RawInput::ButtonDown;
        // A second click within the double-click time is a double-click; the
        // third is an ordinary press again, as on Windows.
        const bool dbl = down && in.clicks >= 2 && in.clicks % 2 == 0;
        unsigned bit = 0;
        uint32_t msg = 0;
        switch (in.button) {
        case 1: bit = MK_LBUTTON; msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
        case 3: bit = MK_RBUTTON; msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
        case 2: bit = MK_MBUTTON; msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
        // Any other button number sends nothing; the pending move has already been flushed.
        default: return;
        }
        // The button state changes before the message, so a down includes its own button in wparam
        // and an up leaves it out.
        if (down) buttons_ |= bit;
        else buttons_ &= ~bit;
        out.push_back(Msg{window, msg, MouseKeyState(), MakeLParam(in.x, in.y)});
        break;
    }
    case RawInput::Wheel: {
        if (in.wheel == 0) break;
        // Example: wheel -1 gives -120, which becomes 0xFF88 as a 16-bit value in the high word.
        const int delta = in.wheel * WHEEL_DELTA;
        const WPARAM w = (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16) | MouseKeyState();
        out.push_back(Msg{window, WM_MOUSEWHEEL, w, MakeLParam(in.x, in.y)});
        break;
    }
    case RawInput::FocusGained: out.push_back(Msg{window, WM_ACTIVATEAPP, 1, 0}); break;
    case RawInput::FocusLost:
        // Held modifiers and buttons are forgotten before the deactivation message; no key-ups are
        // sent.
        Reset();
        out.push_back(Msg{window, WM_ACTIVATEAPP, 0, 0});
        break;
    case RawInput::Minimized: out.push_back(Msg{window, WM_SIZE, SIZE_MINIMIZED, 0}); break;
    case RawInput::Maximized: out.push_back(Msg{window, WM_SIZE, SIZE_MAXIMIZED, MakeLParam(in.x, in.y)}); break;
    case RawInput::Restored: out.push_back(Msg{window, WM_SIZE, SIZE_RESTORED, MakeLParam(in.x, in.y)}); break;
    case RawInput::Moved: out.push_back(Msg{window, WM_MOVE, 0, MakeLParam(in.x, in.y)}); break;
    case RawInput::Close: out.push_back(Msg{window, WM_CLOSE, 0, 0}); break;
    case RawInput::Exposed: out.push_back(Msg{window, WM_PAINT, 0, 0}); break;
    case RawInput::DisplayChanged: out.push_back(Msg{window, WM_DISPLAYCHANGE, 32, MakeLParam(in.x, in.y)}); break;
    case RawInput::EndSession: out.push_back(Msg{window, WM_ENDSESSION, 1, 0}); break;
    // Moves were handled at the top; the case keeps the switch complete.
    case RawInput::MouseMove: break;
    }
}

}  // namespace plat
