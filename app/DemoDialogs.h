#pragma once
// The demo player's two dialogs, made of the toolkit's widgets: the marker
// list ("Marker List": the markers still ahead, a double-click runs to one)
// and the jump-to-time entry ("Jump To Time": a time before the end of the
// demo, kept in the live registry as "DemoJumpTime"). Each sets the player's
// run-to update and gives itself a result; KavoAppBase::ShowMarkerListDialog
// and KavoAppBase::ShowJumpToTimeDialog hold playback while one is open.
#include <string>
#include <vector>

#include "widgets/Dialog.h"
#include "widgets/EditListener.h"
#include "widgets/ListListener.h"

namespace Kavo {

class KavoAppBase;
class ListWidget;
class EditWidget;

class DemoMarkerListDialog : public Dialog, public ListListener {
public:
    enum { DIALOG_ID = 0x7D00, LIST_ID = 100 };
    explicit DemoMarkerListDialog(KavoAppBase* app);
    ~DemoMarkerListDialog() override;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Resize(int x, int y, int width, int height) override;
    void ListClicked(int id, int line, int clickCount) override;

    KavoAppBase* mApp;
    ListWidget* mList;
    std::vector<int> mUpdates;  // the update count of each line
};

class DemoJumpDialog : public Dialog, public EditListener {
public:
    enum { DIALOG_ID = 0x7D01, EDIT_ID = 100 };
    explicit DemoJumpDialog(KavoAppBase* app);
    ~DemoJumpDialog() override;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Resize(int x, int y, int width, int height) override;
    void ButtonClicked(int id) override;
    void EditTextEntered(int id, const std::string& text) override;

    KavoAppBase* mApp;
    EditWidget* mEdit;
};

}  // namespace Kavo
