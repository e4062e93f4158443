// Dialogs by id, message boxes and the fatal-error popup.
#include <cstdio>
#include <mutex>
#include <thread>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "platform/Desktop.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "resources/ResourceManager.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

Dialog* KavoAppBase::NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode) {
    return new Dialog(nullptr, nullptr, id, modal, header, lines, footer, buttonMode);
}

Dialog* KavoAppBase::DoDialog(int id, bool modal, const std::string& header, const std::string& lines,
                              const std::string& footer, int buttonMode) {
    KillDialog(id);
    Dialog* dialog = NewDialog(id, modal, header, lines, footer, buttonMode);
    if (dialog != nullptr) AddDialog(id, dialog);
    return dialog;
}

void KavoAppBase::AddDialogObject(Dialog* dialog) { AddDialog(dialog->mId, dialog); }

void KavoAppBase::AddDialog(int id, Dialog* dialog) {
    // The very dialog already kept under this id stays: removing it here
    // would hand it to the deferred deletes while it is being added again.
    auto it = mDialogMap.find(id);
    if (it != mDialogMap.end() && it->second == dialog) return;
    KillDialog(id);
    if (dialog->mWidth == 0) {
        const int w = mWidth / 2;
        const int h = dialog->GetPreferredHeight(w);
        dialog->Resize((mWidth - w) / 2, mHeight / 5, w, h);
    }
    mDialogMap[id] = dialog;
    mDialogList.push_back(dialog);
    mWidgetManager->AddWidget(dialog);
    if (dialog->IsModal()) {
        mWidgetManager->AddBaseModal(dialog);
        ModalOpen();
    }
}

Dialog* KavoAppBase::GetDialog(int id) {
    auto it = mDialogMap.find(id);
    return it == mDialogMap.end() ? nullptr : it->second;
}

bool KavoAppBase::RemoveDialog(int id, bool removeWidget, bool deleteLater) {
    auto it = mDialogMap.find(id);
    if (it == mDialogMap.end()) return false;
    Dialog* dialog = it->second;
    if (dialog->mResult == -1) dialog->mResult = 0;
    mDialogList.remove(dialog);
    mDialogMap.erase(it);
    if (removeWidget || deleteLater) mWidgetManager->RemoveWidget(dialog);
    if (dialog->IsModal()) {
        ModalClose();
        mWidgetManager->RemoveBaseModal(dialog);
    }
    if (deleteLater) DeferDeleteWidget(dialog);
    return true;
}

bool KavoAppBase::KillDialog(int id) { return RemoveDialog(id, true, true); }

bool KavoAppBase::KillDialogObject(Dialog* dialog) { return KillDialog(dialog->mId); }

int KavoAppBase::GetDialogCount() { return static_cast<int>(mDialogMap.size()); }

void KavoAppBase::FlipToGDISurface() {
    if (!mIsPhysWindowed && mDDInterface != nullptr && mDDInterface->mDD != nullptr) {
        mDDInterface->mDD->FlipToGDISurface();
        mSysBoxShown = true;
        SyncDisplaySettings();
    }
}

namespace {
constexpr uint32_t WM_APP_POSTED_BOXES = plat::WM_APP + 4;
}

bool KavoAppBase::OnMainThread() const {
    return mPrimaryThreadId == std::thread::id() || std::this_thread::get_id() == mPrimaryThreadId;
}

void KavoAppBase::ShowPostedBoxes() {
    std::vector<PostedBox> boxes;
    {
        std::lock_guard<std::mutex> g(mPostedBoxLock);
        boxes.swap(mPostedBoxes);
    }
    for (const PostedBox& box : boxes) {
        // A fatal error posted by the loading thread is shown once that thread
        // has finished (a while at most): the box is drawn by a process forked
        // from this one, and a thread still freeing what it built could hold
        // the allocator's lock in the new process for good.
        for (int waited = 0; box.popup && mLoadingThreadStarted && waited < 10000 &&
                             !mLoadingThreadCompleted.load(std::memory_order_acquire);
             waited += 20)
            plat::Sleep(20);
        FlipToGDISurface();
        if (!box.popup || (!mShutdown && plat::VideoAvailable()))
            plat::MessageBox(mHWnd, box.text, box.caption, box.type);
        ResetInputAndTiming();
    }
}

int KavoAppBase::MsgBox(const std::string& text, const std::string& caption, unsigned type) {
    if (mIsScreenSaver) {
        LogScreenSaverError(text);
        return plat::IDOK;
    }
    if (!OnMainThread()) {
        // The box and the input reset belong to the main thread: the box is
        // shown there later, and this thread gets the answer of a box nobody saw.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        {
            std::lock_guard<std::mutex> g(mPostedBoxLock);
            mPostedBoxes.push_back(PostedBox{text, caption, type, false});
        }
        if (mHWnd != nullptr) plat::PostMessage(mHWnd, WM_APP_POSTED_BOXES, 0, 0);
        return plat::DefaultMessageBoxAnswer(type);
    }
    FlipToGDISurface();
    const int answer = plat::MessageBox(mHWnd, text, caption, type);
    ResetInputAndTiming();
    return answer;
}

int KavoAppBase::MsgBoxW(const std::wstring& text, const std::wstring& caption, unsigned type) {
    return MsgBox(WStringToAppString(text), WStringToAppString(caption), type);
}

void KavoAppBase::Popup(const std::string& text) {
    // The same error is told once a run: a file loaded several times would
    // otherwise repeat its box for each load.
    {
        std::lock_guard<std::mutex> g(mPostedBoxLock);
        if (!mPopupsTold.insert(text).second) return;
    }
    // Also on stderr, so that a fatal error is never lost when no window
    // can show it.
    std::fprintf(stderr, "%s: %s\n", GetString("FATAL_ERROR", "FATAL ERROR").c_str(), text.c_str());
    if (mIsScreenSaver) {
        LogScreenSaverError(text);
        return;
    }
    if (!OnMainThread()) {  // shown by the main thread (see MsgBox)
        {
            std::lock_guard<std::mutex> g(mPostedBoxLock);
            mPostedBoxes.push_back(PostedBox{text, GetString("FATAL_ERROR", "FATAL ERROR"), plat::MB_ICONERROR, true});
        }
        if (mHWnd != nullptr) plat::PostMessage(mHWnd, WM_APP_POSTED_BOXES, 0, 0);
        return;
    }
    FlipToGDISurface();
    if (!mShutdown && plat::VideoAvailable())
        plat::MessageBox(mHWnd, text, GetString("FATAL_ERROR", "FATAL ERROR"), plat::MB_ICONERROR);
    ResetInputAndTiming();
    // The session ended while the box showed (the box went with it) or
    // before. The callers end the program (or the loop) right after the
    // popup, before the loop could take the session's end: the settings are
    // written here, as that end writes them; the exit code stays the caller's.
    if (plat::SessionEndRequested()) Shutdown();
}

void KavoAppBase::PopupW(const std::wstring& text) { Popup(WStringToAppString(text)); }

void KavoAppBase::ShowResourceError(bool doExit) {
    const std::string error = mResourceManager != nullptr ? mResourceManager->GetErrorText() : std::string();
    // A resource missing from a damaged archive is the archive's fault.
    Popup(mPakDamage.empty() ? error : mPakDamage + "\n\n(" + error + ")");
    if (doExit) DoExit(1);
}

void KavoAppBase::LoadResourceManifest() {
    if (!mResourceManager->ParseResourcesFile("properties\\resources.xml")) ShowResourceError(true);
}

}  // namespace Kavo
