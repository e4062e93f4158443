/*
 * Builds a JSON snapshot of the running game and writes it to a file whenever the snapshot
 * changes. BuildStateDump first finds the active screen through ScreenName. It then lists each
 * open dialog and collects its controls into one array, either through DumpControls or through a
 * panel's own DumpState. After that it adds the window rectangle, each player's volumes, the
 * current user, the current mode and that mode's record. StateDumper reads its two environment
 * variables once at construction. Tick rebuilds the text on every call, and Write skips text equal
 * to the last one written, so the file and the log change only when the state does.
 */
#include "game/StateDump.h"

#include <cstdio>
#include <cstdlib>

#include "app/Common.h"
#include "game/FlyWidget.h"
#include "game/GameApp.h"
#include "game/LogosScreen.h"
#include "game/TipWidget.h"
#include "game/TitleScreen.h"
#include "game/UsersManager.h"
#include "platform/Files.h"
#include "platform/Window.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Checkbox.h"
#include "widgets/EditWidget.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

// Only the double quote and the backslash get a backslash in front. For example, the text a"b
// becomes the literal "a\"b", quotes included.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            out += StrFormat("\\u%04x", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void DumpControls(const std::string& owner, UiLoader* loader, std::string& out, const Widget* drawnBy) {
    if (loader == nullptr) return;
    // Each entry of the loader's name-to-widget map becomes one object. Null widgets are skipped
    // and do not leave a stray comma behind.
    for (const auto& [name, widget] : loader->mWidgets) {
        if (widget == nullptr) continue;
        int id = -1;
        // Defaults for fields no cast fills: id -1, an empty label and a JSON null value.
        std::string label, value = "null";
        // The casts are separate ifs, so a widget that matches more than one takes the fields of
        // the later matches.
        if (auto* b = dynamic_cast<ButtonWidget*>(widget)) id = b->mId, label = b->mLabel;
        if (auto* e = dynamic_cast<EditWidget*>(widget)) label = e->mString;
        if (auto* s = dynamic_cast<Slider*>(widget)) id = s->mId, value = StrFormat("%.4f", s->mVal);
        if (auto* c = dynamic_cast<Checkbox*>(widget)) id = c->mId, value = c->mChecked ? "true" : "false";
        // This comma rule lets several calls append into the same array, which the caller opens
        // with '['.
        if (!out.empty() && out.back() != '[') out += ",";
        // Logical rectangle: the owner's corner plus the control's place.
        int x = widget->mX, y = widget->mY;
        // The loop adds the offsets of every ancestor except the topmost one, whose mParent is
        // null. For example, a control at (10,5) inside a panel at (100,50) under the root dialog
        // ends at (110,55).
        for (WidgetContainer* p = widget->mParent; p != nullptr && p->mParent != nullptr; p = p->mParent)
            x += p->mX, y += p->mY;
        // A control with no parent at all is drawn by drawnBy at drawnBy's corner, so that corner
        // is added instead.
        if (widget->mParent == nullptr && drawnBy != nullptr) x += drawnBy->mX, y += drawnBy->mY;
        // "enabled" is written as the negation of mDisabled. value goes in unquoted because it is
        // already JSON: a number, true, false or null.
        out += StrFormat("\n {\"owner\":%s,\"name\":%s,\"id\":%d,\"rect\":[%d,%d,%d,%d],\"visible\":%s,"
                         "\"enabled\":%s,\"label\":%s,\"value\":%s}",
                         JsonString(owner).c_str(), JsonString(name).c_str(), id, x, y, widget->mWidth,
                         widget->mHeight, widget->mVisible ? "true" : "false",
                         widget->mDisabled ? "false" : "true", JsonString(label).c_str(), value.c_str());
    }
}

namespace {

// Takes the first match in a fixed order. A transition widget attached to the manager wins over
// every screen. A screen counts only when its parent is the widget manager and it is visible; when
// no screen qualifies, the result is "none".
std::string ScreenName(GameApp& app) {
    WidgetManager* wm = app.mWidgetManager;
    if (app.mIceWidget != nullptr && app.mIceWidget->mParent == wm) return "transition";
    const struct {
        Widget* w;
        const char* name;
    } screens[] = {{app.mLogosScreen, "logos"},     {app.mTitleScreen, "title"},   {app.mMainScreen, "menu"},
                   {app.mHighScores, "highscores"}, {app.mBoardScreen, "board"},   {app.mMapScreen, "map"},
                   {app.mSimpleScreen, "simple"},   {app.mHistoryScreen, "history"}, {app.mGameOverScreen, "gameover"},
                   {app.mComicScreen, "comic"},     {app.mClothesScreen, "clothes"}};
    for (const auto& s : screens)
        if (s.w != nullptr && s.w->mParent == wm && s.w->mVisible) return s.name;
    return "none";
}

}  // namespace

std::string BuildStateDump(GameApp& app) {
    // The dialogs loop appends to both out and controls. controls is therefore kept apart and
    // joined in only after the dialogs array is closed.
    std::string out = "{\"screen\":" + JsonString(ScreenName(app)) + ",\n\"dialogs\":[";
    std::string controls = "[";
    bool first = true;
    for (const auto& [id, dialog] : app.mDialogMap) {
        auto* fly = dynamic_cast<FlyWidget_t*>(dialog);
        // fly is the FlyWidget_t state, or -1 for a dialog of another type.
        out += StrFormat("%s{\"id\":%d,\"fly\":%d}", first ? "" : ",", id, fly != nullptr ? fly->mState : -1);
        first = false;
        // Passing fly as drawnBy places the loader's parentless controls at the dialog's corner.
        if (fly != nullptr) DumpControls(StrFormat("dialog %d", id), fly->GetUiLoader(), controls, fly);
        if (auto* panel = dynamic_cast<BaseDialogWidget*>(dialog)) panel->DumpState(controls);
        // A tip's Ok button: a tip window over a screen takes the clicks under it.
        if (auto* tip = dynamic_cast<TipWidget*>(dialog)) DumpControls(StrFormat("dialog %d", id), tip->mLoader.get(), controls);
    }
    out += "],\n\"controls\":";
    // The incoming screen's controls are used when it is a BaseDialogWidget; otherwise the title
    // screen's controls, if a title screen exists.
    if (auto* screen = dynamic_cast<BaseDialogWidget*>(app.mIncoming)) screen->DumpState(controls);
    else if (app.mTitleScreen != nullptr) app.mTitleScreen->DumpState(controls);
    out += controls + "],\n";
    plat::ScreenRect r;
    // Without a window handle, r stays default-constructed.
    if (app.mHWnd != nullptr) r = plat::GetPresentationRect(app.mHWnd, app.mWidth, app.mHeight);
    out += StrFormat("\"window\":{\"windowed\":%s,\"rect\":[%d,%d,%d,%d]},\n", app.mIsWindowed ? "true" : "false",
                     r.x, r.y, r.width, r.height);
    UsersManager& users = UsersManager::Instance();
    out += "\"players\":[";
    // These are each profile's own volumes. The final line records the application's current
    // volumes.
    for (int i = 0; i < users.UserCount(); ++i) {
        PlayerProfile* p = users.GetUser(i);
        out += StrFormat("%s{\"name\":%s,\"music\":%.4f,\"sfx\":%.4f}", i > 0 ? "," : "", JsonString(p->mName).c_str(),
                         p->mMusicVolume, p->mSfxVolume);
    }
    out += StrFormat("],\n\"current\":%d,\"mode\":%d", users.CurrentUserIndex(), users.mCurrentMode);
    // The record object is written only when CurrentMode finds a current user and a mode index of
    // 0 or 1.
    if (ModeProgress* m = users.CurrentMode()) {
        out += StrFormat(",\"record\":{\"stage\":%d,\"level\":%d,\"score\":%d,\"tileset\":%d,\"inProgress\":%s}",
                         m->mStage, m->mLevel, m->mScore, m->mTileSet, m->mInProgress ? "true" : "false");
    }
    out += StrFormat(",\"music\":%.4f,\"sfx\":%.4f}\n", app.GetMusicVolume(), app.GetSfxVolume());
    return out;
}

// The dump path comes from the given variable, while the log path always comes from
// QUILLORY_STATE_LOG. An unset variable leaves its path empty, which turns that output off.
StateDumper::StateDumper(const char* variable) : mVariable(variable) {
    if (const char* path = std::getenv(variable)) mPath = path;
    if (const char* log = std::getenv("QUILLORY_STATE_LOG")) mLogPath = log;
}

void StateDumper::Tick(GameApp& app) {
    if (mPath.empty()) return;
    // The dump is built in full on every tick; only the write is skipped when nothing changed.
    Write(BuildStateDump(app));
}

void StateDumper::Write(const std::string& state) {
    if (mPath.empty() || state == mLast) return;
    // mLast changes only after a successful atomic write, so a failed write is attempted again
    // with the same text on the next call.
    if (plat::WriteFileAtomic(mPath, state)) mLast = state;
    if (mLogPath.empty()) return;
    if (std::FILE* log = std::fopen(mLogPath.c_str(), "ab")) {
        // The update count comes from the global application, or is -1 when there is none. A state
        // built by BuildStateDump already ends in a newline, so each entry in the log closes its
        // own line.
        const int update = gAppBase != nullptr ? gAppBase->mUpdateCount : -1;
        std::fprintf(log, "@ %d %s\n", update, mVariable.c_str());
        std::fwrite(state.data(), 1, state.size(), log);
        std::fclose(log);
    }
}

}  // namespace Kavo
