/*
 * Keeps the installed widget host and gives each host method its default behaviour: GetWidgetHost
 * hands out the host set by SetWidgetHost or, when none is set, a static default instance. The
 * defaults do nothing or return fixed values, and ask the application object only whether drawing
 * is 3D accelerated and to build a system font.
 */
#include "widgets/WidgetHost.h"

#include "app/KavoAppBase.h"
#include "graphics/SysFont.h"

namespace Kavo {

namespace {
WidgetHost gDefaultHost;
WidgetHost* gHost = nullptr;
}  // namespace

// A null installed host falls back to the default instance, so callers always get a host.
WidgetHost* GetWidgetHost() { return gHost != nullptr ? gHost : &gDefaultHost; }
void SetWidgetHost(WidgetHost* host) { gHost = host; }

void WidgetHost::SetCursor(int) {}
void WidgetHost::CopyToClipboard(const std::string&) {}
std::string WidgetHost::GetClipboard() { return std::string(); }
bool WidgetHost::AllowExtendedChars() { return true; }
bool WidgetHost::IsTabletPC() { return false; }
bool WidgetHost::Is3DAccelerated() { return gAppBase != nullptr && gAppBase->Is3DAccelerated(); }
// A fixed 1024 by 768 logical screen unless a host overrides these.
int WidgetHost::GetWidth() { return 1024; }
int WidgetHost::GetHeight() { return 768; }
bool WidgetHost::UpdateAppStep() { return false; }
void WidgetHost::KillDialog(int) {}
DialogListener* WidgetHost::GetDialogListener() { return nullptr; }
Font* WidgetHost::CreateSysFont(const std::string& face, int pointSize, int charSet, bool bold,
                                bool italic, bool underline) {
    return new SysFont(gAppBase, face, pointSize, charSet, bold, italic, underline);
}
bool WidgetHost::LockDrawImage(Image*) { return false; }
void WidgetHost::UnlockDrawImage(Image*) {}
void WidgetHost::CreateCaret() {}
void WidgetHost::SetCaretPos(int, int) {}
void WidgetHost::DestroyCaret() {}

}  // namespace Kavo
