#pragma once
// The widget toolkit's view of the application object: cursors, clipboard,
// screen size, modal steps, dialogs and system fonts go to the application.
#include "widgets/WidgetHost.h"

namespace Kavo {

class KavoAppBase;

class AppWidgetHost : public WidgetHost {
public:
    explicit AppWidgetHost(KavoAppBase* app) : mApp(app) {}
    void SetCursor(int cursor) override;
    void CopyToClipboard(const std::string& text) override;
    std::string GetClipboard() override;
    bool AllowExtendedChars() override;
    bool IsTabletPC() override;
    bool Is3DAccelerated() override;
    int GetWidth() override;
    int GetHeight() override;
    bool UpdateAppStep() override;
    void KillDialog(int id) override;
    DialogListener* GetDialogListener() override;
    Font* CreateSysFont(const std::string& face, int pointSize, int charSet, bool bold, bool italic,
                        bool underline) override;
    bool LockDrawImage(Image* image) override;
    void UnlockDrawImage(Image* image) override;

private:
    KavoAppBase* mApp;
};

}  // namespace Kavo
