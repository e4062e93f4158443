// The demo player's marker list and jump-to-time dialogs.
#include <cstdlib>

#include "app/Common.h"
#include "app/DemoDialogs.h"
#include "app/KavoAppBase.h"
#include "graphics/Font.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "widgets/EditWidget.h"
#include "widgets/ListWidget.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

namespace {

// "DemoJumpTime" belongs to the developer's machine, not to the demo: it is
// read and written in the live registry even while a demo answers the
// application's own registry calls.
std::string JumpTimeKey(KavoAppBase* app) { return RemoveTrailingSlash("SOFTWARE\\" + app->mRegKey); }

}  // namespace

// Each colon-separated field multiplies the running total by 60 and then adds its own value, so
// "1:30" gives 90 seconds and "1:02:03" gives 3723. Empty fields, as in "::5", are skipped, and a
// field that is not a number adds 0 through atoi.
int DemoJumpTarget(const std::string& text, int totalUpdates, int frameTime) {
    int seconds = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t colon = text.find(':', start);
        if (colon == std::string::npos) colon = text.size();
        if (colon > start) seconds = seconds * 60 + std::atoi(text.substr(start, colon - start).c_str());
        start = colon + 1;
    }
    // A frame time of zero or below is treated as 1 ms, so the division below cannot be by zero.
    const int frame = frameTime > 0 ? frameTime : 1;
    // The time counts back from the demo's end, plus one second. For example, with 12000 total
    // updates, a 10 ms frame and "1:30", the target is 12000 - 91*1000/10 = 2900. The 64-bit
    // product keeps large second counts from overflowing before the division.
    return static_cast<int>(totalUpdates - (static_cast<int64_t>(seconds) + 1) * 1000 / frame);
}

// Only markers still ahead of the current update are listed, in mDemoMarkers order, each with the
// time from the marker to the demo's end. For example, with a 10 ms frame, 12000 total updates and
// a marker at 2900, ms = 91000 and s = 91, so the line shows "(00:01:31)".
std::vector<std::pair<std::string, int>> KavoAppBase::DemoMarkerLines() {
    std::vector<std::pair<std::string, int>> lines;
    for (const DemoMarker& m : mDemoMarkers) {
        if (m.mUpdateCount <= mUpdateCount) continue;
        const int64_t ms = static_cast<int64_t>(mFrameTime) * (mDemoTotalUpdates - m.mUpdateCount);
        const int64_t s = ms / 1000;
        lines.emplace_back(StrFormat("%s (%02d:%02d:%02d)", m.mName.c_str(), static_cast<int>(s / 3600),
                                     static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)),
                           m.mUpdateCount);
    }
    return lines;
}

// ---- marker list ----

DemoMarkerListDialog::DemoMarkerListDialog(KavoAppBase* app)
    : Dialog(nullptr, nullptr, DIALOG_ID, true, "Marker List", "", "", BUTTONS_NONE), mApp(app) {
    // EnsureFonts runs before the list is built, because the list is given mLinesFont.
    EnsureFonts();
    mList = new ListWidget(LIST_ID, mLinesFont, this);
    mList->mPriority = mPriority;  // above the dialog, not below its modal level
    // mUpdates is kept parallel to the list lines, so list line i jumps to mUpdates[i].
    for (const auto& [text, update] : app->DemoMarkerLines()) {
        mList->AddLine(text, false);
        mUpdates.push_back(update);
    }
}

// The dialog owns the list, so it is taken out of any manager before it is deleted.
DemoMarkerListDialog::~DemoMarkerListDialog() {
    if (mWidgetManager != nullptr) mWidgetManager->RemoveWidget(mList);
    delete mList;
}

// Focus goes to the list, so keys reach it rather than the dialog.
void DemoMarkerListDialog::AddedToManager(WidgetManager* manager) {
    Dialog::AddedToManager(manager);
    manager->AddWidget(mList);
    manager->SetFocus(mList);
}

void DemoMarkerListDialog::RemovedFromManager(WidgetManager* manager) {
    Dialog::RemovedFromManager(manager);
    manager->RemoveWidget(mList);
}

void DemoMarkerListDialog::Resize(int x, int y, int width, int height) {
    Dialog::Resize(x, y, width, height);
    // The list fills the client area, 10 pixels inside on every side.
    const int top = mContentInsets.mTop + (mHeaderFont != nullptr ? mHeaderFont->GetHeight() : 16);
    mList->Resize(x + 10, y + top, width - 20, height - top - 10);
}

// Only a double-click on a line that has an entry in mUpdates counts.
void DemoMarkerListDialog::ListClicked(int id, int line, int clickCount) {
    if (id != LIST_ID || clickCount != 2 || line < 0 || line >= static_cast<int>(mUpdates.size())) return;
    // The run may have passed the marker since the list was made.
    if (mUpdates[size_t(line)] <= mApp->mUpdateCount) return;
    mApp->mFastForwardToUpdateNum = mUpdates[size_t(line)];
    // A non-zero result ends the RunDemoDialog loop.
    mResult = 1;
}

// ---- jump to time ----

DemoJumpDialog::DemoJumpDialog(KavoAppBase* app)
    : Dialog(nullptr, nullptr, DIALOG_ID, true, "Jump To Time", "", "", BUTTONS_OK_CANCEL), mApp(app) {
    mYesButton->mLabel = "Ok";
    mNoButton->mLabel = "Cancel";
    mEdit = new EditWidget(EDIT_ID, this);
    mEdit->mPriority = mPriority;  // above the dialog, not below its modal level
    // length goes in as the buffer's size and comes back as the number of bytes read.
    uint8_t text[1000];
    uint32_t type = 0, length = sizeof text;
    if (!app->mRegKey.empty() &&
        plat::UserRegistry().QueryValue(JumpTimeKey(app), "DemoJumpTime", &type, text, &length) &&
        type == plat::REG_SZ) {
        while (length > 0 && text[length - 1] == 0) --length;
        mEdit->SetText(std::string(reinterpret_cast<const char*>(text), length));
    }
    // Everything selected, so typing replaces it.
    mEdit->mHilitePos = 0;
    mEdit->mCursorPos = static_cast<int>(mEdit->mString.size());
}

DemoJumpDialog::~DemoJumpDialog() {
    if (mWidgetManager != nullptr) mWidgetManager->RemoveWidget(mEdit);
    delete mEdit;
}

void DemoJumpDialog::AddedToManager(WidgetManager* manager) {
    Dialog::AddedToManager(manager);
    manager->AddWidget(mEdit);
    manager->SetFocus(mEdit);
}

void DemoJumpDialog::RemovedFromManager(WidgetManager* manager) {
    Dialog::RemovedFromManager(manager);
    manager->RemoveWidget(mEdit);
}

void DemoJumpDialog::Resize(int x, int y, int width, int height) {
    Dialog::Resize(x, y, width, height);
    const int top = mContentInsets.mTop + (mHeaderFont != nullptr ? mHeaderFont->GetHeight() : 16) + 4;
    mEdit->Resize(x + mContentInsets.mLeft, y + top, width - mContentInsets.mLeft - mContentInsets.mRight, 22);
}

void DemoJumpDialog::ButtonClicked(int id) {
    if (id == ID_OK) {
        // At most 500 characters are stored and parsed.
        const std::string text = mEdit->mString.substr(0, 500);
        if (!mApp->mRegKey.empty())
            plat::UserRegistry().SetValue(JumpTimeKey(mApp), "DemoJumpTime", plat::REG_SZ,
                                          reinterpret_cast<const uint8_t*>(text.data()),
                                          static_cast<uint32_t>(text.size()));
        mApp->mFastForwardToUpdateNum = DemoJumpTarget(text, mApp->mDemoTotalUpdates, mApp->mFrameTime);
    }
    // Cancel also sets the result, which ends the dialog's loop without a jump.
    mResult = id;
}

void DemoJumpDialog::EditTextEntered(int id, const std::string& text) {
    (void)text;
    // Enter in the edit box behaves as Ok.
    if (id == EDIT_ID) ButtonClicked(ID_OK);  // Enter presses the default button
}

// ---- showing them ----

void KavoAppBase::RunDemoDialog(Dialog* dialog, int width, int height) {
    // Playback holds while the dialog is up: this loop handles live input
    // and draws, and runs no update.
    mDemoDialogOpen = true;
    // The dialog is centred in the app's window.
    dialog->Resize((mWidth - width) / 2, (mHeight - height) / 2, width, height);
    mWidgetManager->AddWidget(dialog);
    mWidgetManager->AddBaseModal(dialog);
    while (!mShutdown && dialog->mResult == Dialog::NO_RESULT) {
        plat::Msg msg;
        while (!mShutdown && plat::PeekMessage(msg)) plat::DispatchMessage(msg);
        // One deferred message is handled at a time until the queue is empty.
        while (ProcessDeferredInput(true)) {
        }
        // Esc closes the dialog without a change.
        if (mWidgetManager->mKeyDown[plat::VK_ESCAPE]) break;
        DrawDirty();
        // The loop sleeps one frame only while no result is set, so a result set during this pass
        // is acted on at once.
        if (dialog->mResult == Dialog::NO_RESULT) plat::Sleep(static_cast<uint32_t>(mFrameTime));
    }
    // The dialog leaves the manager before it is deleted. Keys still held when the dialog closes
    // are cleared so they do not carry into playback.
    mWidgetManager->RemoveBaseModal(dialog);
    mWidgetManager->RemoveWidget(dialog);
    delete dialog;
    ClearHeldKeys();
    mWidgetManager->MarkAllDirty();
    mDemoDialogOpen = false;
    DemoDialogClosed();
}

void KavoAppBase::ShowMarkerListDialog() {
    // This keeps a second dialog from being opened from within a running one.
    if (mDemoDialogOpen) return;
    RunDemoDialog(new DemoMarkerListDialog(this), 320, 340);
}

void KavoAppBase::ShowJumpToTimeDialog() {
    if (mDemoDialogOpen) return;
    RunDemoDialog(new DemoJumpDialog(this), 320, 130);
}

}  // namespace Kavo
