/*
 * Adapts the application object to the widget host interface, so widgets reach cursor, clipboard,
 * size, update and dialog services through it. Most calls forward to mApp or read one of its
 * fields. CreateSysFont returns a new font that the caller owns. Draw locks act only on DDImage
 * surfaces.
 */
#include "app/AppWidgetHost.h"

#include "app/KavoAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/SysFont.h"

namespace Kavo {

void AppWidgetHost::SetCursor(int cursor) { mApp->SetCursor(cursor); }
void AppWidgetHost::CopyToClipboard(const std::string& text) { mApp->CopyToClipboard(text); }
std::string AppWidgetHost::GetClipboard() { return mApp->GetClipboard(); }
bool AppWidgetHost::AllowExtendedChars() { return mApp->mAllowExtendedChars; }
bool AppWidgetHost::IsTabletPC() { return mApp->mTabletPC; }
bool AppWidgetHost::Is3DAccelerated() { return mApp->Is3DAccelerated(); }
int AppWidgetHost::GetWidth() { return mApp->mWidth; }
int AppWidgetHost::GetHeight() { return mApp->mHeight; }
// Passes nullptr as the argument to UpdateAppStep.
bool AppWidgetHost::UpdateAppStep() { return mApp->UpdateAppStep(nullptr); }
void AppWidgetHost::KillDialog(int id) { mApp->KillDialog(id); }
// The application object itself serves as the dialog listener.
DialogListener* AppWidgetHost::GetDialogListener() { return mApp; }

Font* AppWidgetHost::CreateSysFont(const std::string& face, int pointSize, int charSet, bool bold,
                                   bool italic, bool underline) {
    return new SysFont(mApp, face, pointSize, charSet, bold, italic, underline);
}

// Returns false both for images that are not DDImage and when the lock fails. UnlockDrawImage
// likewise does nothing for such images.
bool AppWidgetHost::LockDrawImage(Image* image) {
    auto* dd = dynamic_cast<DDImage*>(image);
    return dd != nullptr && dd->LockSurface();
}

void AppWidgetHost::UnlockDrawImage(Image* image) {
    if (auto* dd = dynamic_cast<DDImage*>(image)) dd->UnlockSurface();
}

}  // namespace Kavo
