/*
 * Tests the translation of raw input events (keys, typed text, mouse, wheel and window events)
 * into Windows-style messages, each with a message code, wparam and lparam. The helpers build
 * RawInput values and run a fresh InputTranslator over a sequence: Translate is called for each
 * event, then Flush. The messages are reduced to message/wparam pairs and compared in order. The
 * tests show state that the translator keeps across calls: held modifiers decide between plain and
 * system keys, held buttons fill mouse wparams, and a mouse move is held back until the next event
 * or Flush. SyncModifiers resets the modifier state to match the desktop's.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/InputTranslator.h"

using namespace plat;

namespace {

// Only message and wparam are compared; tests that check lparam read the Msg values directly.
struct Sent {
    uint32_t message;
    WPARAM wparam;
};

// An unknown name leaves vk at 0, as VirtualKeyFromKeyName gives 0 for it. A repeat sets bit 30 of
// the key's lparam (see KeyParameterBits).
RawInput Key(const char* name, bool down, bool repeat = false) {
    RawInput in;
    in.kind = down ? RawInput::KeyDown : RawInput::KeyUp;
    in.vk = VirtualKeyFromKeyName(name);
    in.repeat = repeat;
    return in;
}

RawInput Text(const char* utf8) {
    RawInput in;
    in.kind = RawInput::Text;
    in.text = utf8;
    return in;
}

// As the expected messages show, button 1 is left, 2 is middle and 3 is right. A clicks value of 2
// gives a double-click message.
RawInput Mouse(RawInput::Kind kind, int x, int y, int button = 0, int clicks = 1) {
    RawInput in;
    in.kind = kind;
    in.x = x;
    in.y = y;
    in.button = button;
    in.clicks = clicks;
    return in;
}

// A new translator per call keeps modifier and button state from leaking between Expect calls.
// Flush is needed, or a trailing held-back mouse move would be missing.
std::vector<Sent> Translated(const std::vector<RawInput>& events) {
    InputTranslator t;
    std::vector<Msg> out;
    for (const RawInput& e : events) t.Translate(e, nullptr, out);
    t.Flush(out);
    std::vector<Sent> r;
    for (const Msg& m : out) r.push_back({m.message, m.wparam});
    return r;
}

// ASSERT_EQ in a void helper returns from this helper only, so a size mismatch fails the test
// without indexing past the shorter vector.
void Expect(const std::vector<Sent>& got, const std::vector<Sent>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, want[i].message) << "message " << i;
        EXPECT_EQ(got[i].wparam, want[i].wparam) << "message " << i;
    }
}

}  // namespace

// Left and right modifier keys collapse to one generic code. Keypad digits are offsets from
// VK_NUMPAD0, so "Keypad 5" expects VK_NUMPAD0 + 5.
TEST(VirtualKeys, NamesMapToWindowsCodes) {
    const struct {
        const char* name;
        int vk;
    } cases[] = {{"A", 'A'},        {"Z", 'Z'},          {"7", '7'},          {"F1", VK_F1},
                 {"F10", VK_F10},   {"F12", VK_F12},     {"Return", VK_RETURN}, {"Escape", VK_ESCAPE},
                 {"Backspace", VK_BACK}, {"Tab", VK_TAB}, {"Left Shift", VK_SHIFT},
                 {"Right Shift", VK_SHIFT}, {"Left Ctrl", VK_CONTROL}, {"Right Ctrl", VK_CONTROL},
                 {"Left Alt", VK_MENU}, {"Right Alt", VK_MENU}, {"Left", VK_LEFT}, {"Down", VK_DOWN},
                 {"Delete", VK_DELETE}, {"Space", VK_SPACE}, {"Keypad 5", VK_NUMPAD0 + 5},
                 {"PageUp", VK_PRIOR}};
    for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromKeyName(c.name), c.vk) << c.name;
    EXPECT_EQ(VirtualKeyFromKeyName("no such key"), 0);
}

// Letter keys of non-Latin layouts give the letter of their position; a
// Latin layout keeps its own letters (the A key of AZERTY types Q's place).
TEST(VirtualKeys, LetterKeysOfOtherScriptsTakeTheirPosition) {
    // These are SDL scancodes, which follow the USB usage numbers; 20, used below, is the scancode
    // of the Q position.
    constexpr int kScancodeA = 4, kScancodeC = 6, kScancodeZ = 29, kScancodeF1 = 58;
    const struct {
        const char* what;
        int key, scancode, vk;
    } cases[] = {{"Cyrillic es on C", 0x0441, kScancodeC, 'C'},
                 {"Cyrillic ef on A", 0x0444, kScancodeA, 'A'},
                 {"Greek zeta on Z", 0x03B6, kScancodeZ, 'Z'},
                 {"AZERTY a on the Q key", 'a', 20, 'A'},
                 {"AZERTY q on the A key", 'q', kScancodeA, 'Q'},
                 {"unknown key off the letters", 0x0444, kScancodeF1, 0}};
    // A letter of another script falls back to the letter at its scancode, so 0x0441 on scancode 6
    // gives 'C'. A Latin letter keeps its own letter upper-cased, whatever its scancode. A foreign
    // letter on a non-letter scancode gives 0.
    for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromSdlKey(c.key, c.scancode), c.vk) << c.what;
}

// In the Ctrl case the letter's own text is not sent. Each letter becomes its position in the
// alphabet: C is the 3rd letter and gives 3, V the 22nd gives 22. V gets its control character
// even without a Text event.
TEST(InputTranslator, KeysAndCharacters) {
    // Typed letter: key down, the character from the text, key up.
    Expect(Translated({Key("A", true), Text("a"), Key("A", false)}),
           {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}});
    // Keys whose characters Windows makes itself.
    Expect(Translated({Key("Backspace", true), Key("Tab", true), Key("Return", true), Key("Escape", true)}),
           {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}, {WM_KEYDOWN, VK_TAB}, {WM_CHAR, 9},
            {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 27}});
    // Ctrl+C and Ctrl+V as control characters 3 and 22, used by edit fields.
    Expect(Translated({Key("Left Ctrl", true), Key("C", true), Text("c"), Key("V", true), Key("Left Ctrl", false)}),
           {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'C'}, {WM_CHAR, 3}, {WM_KEYDOWN, 'V'}, {WM_CHAR, 22},
            {WM_KEYUP, VK_CONTROL}});
    // Text outside ASCII arrives as Windows-1252 bytes; unmappable as '?'.
    Expect(Translated({Text("\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD")}), {{WM_CHAR, 0xE9}, {WM_CHAR, 0x80}, {WM_CHAR, '?'}});
}

// While Alt is held, every key message becomes a system message, including Return's character 13
// and Alt's own key-up.
TEST(InputTranslator, AltAndF10AreSystemKeys) {
    Expect(Translated({Key("Left Alt", true), Key("Return", true), Key("Return", false), Key("Left Alt", false)}),
           {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_RETURN}, {WM_SYSCHAR, 13}, {WM_SYSKEYUP, VK_RETURN},
            {WM_SYSKEYUP, VK_MENU}});
    // Alt+R gives a lower-case system character; the typed text is dropped.
    Expect(Translated({Key("Left Alt", true), Key("R", true), Text("r")}),
           {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'R'}, {WM_SYSCHAR, 'r'}});
    // F10 alone is a system key, but F4 without Alt stays a plain key.
    Expect(Translated({Key("F10", true), Key("F10", false), Key("F4", true)}),
           {{WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}, {WM_KEYDOWN, VK_F4}});
    // Shift keys of both sides map to VK_SHIFT, so a Right Shift up still releases the Left Shift
    // press.
    Expect(Translated({Key("Left Shift", true), Key("Right Shift", false)}), {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYUP, VK_SHIFT}});
}

// The lparam follows the Windows keystroke layout. The low bits hold a repeat count of 1, bit 30
// is set when the key was already down (a repeat, or any key-up), and bit 31 is set on release.
// The key-up's value is therefore 1 + 2^30 + 2^31. A letter key with no modifier and no Text event
// gives no WM_CHAR, hence exactly three messages.
TEST(InputTranslator, KeyParameterBits) {
    InputTranslator t;
    std::vector<Msg> out;
    t.Translate(Key("B", true), nullptr, out);
    t.Translate(Key("B", true, true), nullptr, out);
    t.Translate(Key("B", false), nullptr, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(static_cast<uint32_t>(out[0].lparam), 1u);
    EXPECT_EQ(static_cast<uint32_t>(out[1].lparam), 1u | (1u << 30));
    EXPECT_EQ(static_cast<uint32_t>(out[2].lparam), 1u | (1u << 30) | (1u << 31));
}

// The two moves before the press collapse into one at (5,6), sent before the button message so the
// order is kept. The two after it collapse into one at (-3,9), sent by Flush. In the second part,
// wparam is the set of buttons held after the change. Left is never released, so the final
// right-button up still carries MK_LBUTTON. A click count of 3 gives a plain press again.
TEST(InputTranslator, MouseMovesCoalesceAndButtons) {
    InputTranslator t;
    std::vector<Msg> out;
    t.Translate(Mouse(RawInput::MouseMove, 1, 2), nullptr, out);
    t.Translate(Mouse(RawInput::MouseMove, 5, 6), nullptr, out);
    t.Translate(Mouse(RawInput::ButtonDown, 5, 6, 1, 1), nullptr, out);
    t.Translate(Mouse(RawInput::MouseMove, 7, 8), nullptr, out);
    t.Translate(Mouse(RawInput::MouseMove, -3, 9), nullptr, out);
    t.Flush(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].message, WM_MOUSEMOVE);
    // x and y are the low and high 16-bit halves of lparam, read as signed, so a negative x
    // survives.
    EXPECT_EQ(LowWordSigned(out[0].lparam), 5);
    EXPECT_EQ(HighWordSigned(out[0].lparam), 6);
    EXPECT_EQ(out[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(out[1].wparam, MK_LBUTTON);
    EXPECT_EQ(out[2].message, WM_MOUSEMOVE);
    EXPECT_EQ(LowWordSigned(out[2].lparam), -3);  // outside the client area while captured
    EXPECT_EQ(out[2].wparam, MK_LBUTTON);

    // Second click is a double-click, the third a plain press again.
    Expect(Translated({Mouse(RawInput::ButtonDown, 0, 0, 1, 1), Mouse(RawInput::ButtonUp, 0, 0, 1),
                Mouse(RawInput::ButtonDown, 0, 0, 1, 2), Mouse(RawInput::ButtonDown, 0, 0, 1, 3),
                Mouse(RawInput::ButtonDown, 0, 0, 3, 2), Mouse(RawInput::ButtonDown, 0, 0, 2, 1),
                Mouse(RawInput::ButtonUp, 0, 0, 2), Mouse(RawInput::ButtonUp, 0, 0, 3)}),
           {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, MK_LBUTTON},
            {WM_LBUTTONDOWN, MK_LBUTTON}, {WM_RBUTTONDBLCLK, MK_LBUTTON | MK_RBUTTON},
            {WM_MBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON}, {WM_MBUTTONUP, MK_LBUTTON | MK_RBUTTON},
            {WM_RBUTTONUP, MK_LBUTTON}});
}

// Each notch becomes 120 in the high word of wparam, so -2 gives -240. Two messages arrive without
// Flush, so wheel events are not held back.
TEST(InputTranslator, WheelInNotchesOf120) {
    InputTranslator t;
    std::vector<Msg> out;
    RawInput w;
    w.kind = RawInput::Wheel;
    w.wheel = -2;
    t.Translate(w, nullptr, out);
    w.wheel = 1;
    t.Translate(w, nullptr, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].message, WM_MOUSEWHEEL);
    EXPECT_EQ(HighWordSigned(static_cast<LPARAM>(out[0].wparam)), -240);
    EXPECT_EQ(HighWordSigned(static_cast<LPARAM>(out[1].wparam)), 120);
}

// Each window event gives exactly one message. Focus gained and lost differ only in wparam, 1
// against 0.
TEST(InputTranslator, WindowEvents) {
    const struct {
        RawInput::Kind kind;
        uint32_t message;
        WPARAM wparam;
    } cases[] = {{RawInput::FocusGained, WM_ACTIVATEAPP, 1}, {RawInput::FocusLost, WM_ACTIVATEAPP, 0},
                 {RawInput::Minimized, WM_SIZE, SIZE_MINIMIZED}, {RawInput::Maximized, WM_SIZE, SIZE_MAXIMIZED},
                 {RawInput::Restored, WM_SIZE, SIZE_RESTORED},   {RawInput::Moved, WM_MOVE, 0},
                 {RawInput::Close, WM_CLOSE, 0},                 {RawInput::Exposed, WM_PAINT, 0},
                 {RawInput::DisplayChanged, WM_DISPLAYCHANGE, 32}, {RawInput::EndSession, WM_ENDSESSION, 1}};
    for (const auto& c : cases) {
        RawInput in;
        in.kind = c.kind;
        Expect(Translated({in}), {{c.message, c.wparam}});
    }
}

// Focus loss clears Alt without sending its key-up, so the later A is a plain WM_KEYDOWN. It has
// no WM_CHAR because no text follows it.
TEST(InputTranslator, FocusLossForgetsModifiers) {
    // Alt released in another window must not leave later keys as system keys.
    RawInput lost;
    lost.kind = RawInput::FocusLost;
    Expect(Translated({Key("Left Alt", true), lost, Key("A", true)}),
           {{WM_SYSKEYDOWN, VK_MENU}, {WM_ACTIVATEAPP, 0}, {WM_KEYDOWN, 'A'}});
}

// The desktop's own modifier state taken after a focus change or a remade
// window: a modifier no longer down gives its key-up (an Alt key-up as a system
// key-up), so later letters are plain keys with their text again; one down now
// is noted without a key-down of its own, and one unchanged gives nothing.
TEST(InputTranslator, ModifiersTakenFromTheDesktop) {
    // before sets the held modifiers the translator believes in, and shift, ctrl and alt give the
    // desktop's actual state. synced is what SyncModifiers sends; letter is what A with its text
    // gives afterwards.
    const struct {
        const char* what;
        std::vector<RawInput> before;
        bool shift, ctrl, alt;
        std::vector<Sent> synced;
        std::vector<Sent> letter;  // A down with its text "a" (or "A") after the sync
    } cases[] = {
        {"Alt released meanwhile", {Key("Left Alt", true)}, false, false, false, {{WM_SYSKEYUP, VK_MENU}},
         {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}},
        {"Ctrl and Shift released", {Key("Left Ctrl", true), Key("Left Shift", true)}, false, false, false,
         {{WM_KEYUP, VK_SHIFT}, {WM_KEYUP, VK_CONTROL}}, {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}},
        {"Alt still down", {Key("Left Alt", true)}, false, false, true, {}, {{WM_SYSKEYDOWN, 'A'}, {WM_SYSCHAR, 'a'}}},
        {"Alt pressed elsewhere", {}, false, false, true, {}, {{WM_SYSKEYDOWN, 'A'}, {WM_SYSCHAR, 'a'}}},
        {"nothing held", {}, false, false, false, {}, {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}},
    };
    for (const auto& c : cases) {
        InputTranslator t;
        std::vector<Msg> out;
        for (const RawInput& e : c.before) t.Translate(e, nullptr, out);
        // Clearing here leaves only the sync's own messages to compare.
        out.clear();
        // When both are released, Shift's key-up comes before Control's. A modifier that is down
        // on the desktop but not in the translator is set silently.
        t.SyncModifiers(c.shift, c.ctrl, c.alt, nullptr, out);
        std::vector<Sent> got;
        for (const Msg& m : out) got.push_back({m.message, m.wparam});
        SCOPED_TRACE(c.what);
        Expect(got, c.synced);
        // AltDown and CtrlDown follow the desktop state passed in, not the earlier key events.
        EXPECT_EQ(t.AltDown(), c.alt);
        EXPECT_EQ(t.CtrlDown(), c.ctrl);
        out.clear();
        // With Alt held, the letter and its character come out as WM_SYSKEYDOWN and WM_SYSCHAR;
        // otherwise they are a plain key with its text.
        t.Translate(Key("A", true), nullptr, out);
        t.Translate(Text("a"), nullptr, out);
        got.clear();
        for (const Msg& m : out) got.push_back({m.message, m.wparam});
        Expect(got, c.letter);
    }
}
