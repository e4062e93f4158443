#pragma once
// What the widget toolkit asks of the application object. The toolkit calls
// these through GetWidgetHost(); by default they reach gAppBase, and a test
// can install its own host.
#include <string>

namespace Kavo {

class Font;
class Image;
class DialogListener;

// Cursor numbers the toolkit uses.
enum : int { CURSOR_POINTER = 0, CURSOR_HAND = 1, CURSOR_DRAGGING = 2, CURSOR_TEXT = 3 };

class WidgetHost {
public:
    virtual ~WidgetHost() = default;

    virtual void SetCursor(int cursor);
    virtual void CopyToClipboard(const std::string& text);
    virtual std::string GetClipboard();
    // Typed characters up to 255 are accepted when set, else up to 127.
    virtual bool AllowExtendedChars();
    virtual bool IsTabletPC();
    virtual bool Is3DAccelerated();
    // Logical screen size.
    virtual int GetWidth();
    virtual int GetHeight();
    // One application step; false once the application is shutting down.
    virtual bool UpdateAppStep();
    virtual void KillDialog(int id);
    // The default listener of every dialog (none without an application).
    virtual DialogListener* GetDialogListener();
    // A system font (charSet: ANSI_CHARSET or DEFAULT_CHARSET of
    // graphics/SysFont.h), owned by the caller; none when it cannot be made.
    virtual Font* CreateSysFont(const std::string& face, int pointSize, int charSet, bool bold,
                                bool italic, bool underline);
    // Locks a display image for a whole draw pass; false when it is not one
    // or the lock failed.
    virtual bool LockDrawImage(Image* image);
    virtual void UnlockDrawImage(Image* image);
    // The system caret (shown on a Tablet PC only).
    virtual void CreateCaret();
    virtual void SetCaretPos(int x, int y);
    virtual void DestroyCaret();
};

// The installed host (never null).
WidgetHost* GetWidgetHost();
// Installs a host (not owned); null restores the application's.
void SetWidgetHost(WidgetHost* host);

}  // namespace Kavo
