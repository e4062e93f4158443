#pragma once
// Desktop services: clipboard text, message boxes, mouse cursors, opening web
// links in the user's browser and holding off the screen saver.
#include <cstdint>
#include <string>

namespace plat {

class Window;

// Clipboard text in the program's 8-bit code page (converted to and from the
// desktop's UTF-8). Without a display the text stays inside the process.
bool SetClipboardText(const std::string& text);
std::string GetClipboardText();

// A modal message box: `type` holds the button set (MB_OK, MB_OKCANCEL,
// MB_YESNO, MB_YESNOCANCEL, MB_RETRYCANCEL) and the icon (MB_ICONERROR,
// MB_ICONQUESTION, MB_ICONWARNING, MB_ICONINFORMATION); the answer is IDOK,
// IDCANCEL, IDYES, IDNO or IDRETRY. Shown above `owner` (full-screen windows
// included). When no box can be shown the caption and text go to stderr and
// the default answer comes back: the first button, except that Retry/Cancel
// answers Cancel, so that nothing retries for ever without a user.
// The box never outlives the program, nor the session: once a SIGTERM arrived
// (SessionEndRequested, Window.h) a box that shows goes at once and none is
// shown any more; the text goes to stderr and the answer is that of a box
// closed without a choice (IDOK for MB_OK, else IDCANCEL).
int MessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned type);
// The answer a box of `type` gives when nobody can see it.
int DefaultMessageBoxAnswer(unsigned type);
// Tests answer the boxes without showing them; null shows them again.
using MessageBoxHandler = int (*)(const std::string& text, const std::string& caption, unsigned type);
void SetMessageBoxHandler(MessageBoxHandler handler);

// Mouse cursors.
enum class SystemCursor { Arrow, IBeam, No, SizeAll, SizeNESW, SizeNS, SizeNWSE, SizeWE, Wait, Hand };
class Cursor;
Cursor* LoadSystemCursor(SystemCursor shape);
// A two-colour cursor from 32 x 32 Windows AND and XOR masks (128 bytes each,
// rows top-down, most significant bit leftmost): AND 1 XOR 0 transparent,
// AND 0 XOR 0 black, AND 0 XOR 1 white, AND 1 XOR 1 inverted.
Cursor* CreateMonoCursor(const uint8_t andMask[128], const uint8_t xorMask[128], int hotX, int hotY);
void DestroyCursor(Cursor* cursor);
// Shows `cursor`, or hides the pointer for none.
void SetCursor(Cursor* cursor);

// Opens an http, https or mailto link with xdg-open (started directly, never
// through a shell). False for other schemes or when it could not be started.
bool OpenUrl(const std::string& url);
// True for the link kinds OpenUrl accepts.
bool IsOpenableUrl(const std::string& url);

// Holds the desktop's screen saver off while `inhibit` is set.
void InhibitScreenSaver(bool inhibit);
// The desktop's screen-saver settings as the program sees them: because the
// program holds the screen saver off while it runs, it reports it inactive.
void GetScreenSaverSettings(int& timeoutSeconds, bool& active, bool& running);
// Replaces the desktop's answer to GetScreenSaverSettings (tests); null
// restores it.
using ScreenSaverQuery = void (*)(int& timeoutSeconds, bool& active, bool& running);
void SetScreenSaverQuery(ScreenSaverQuery query);

}  // namespace plat
