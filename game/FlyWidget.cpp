/*
 * Builds and moves the game's sliding panels. The constructor reads the panel's Main section for
 * its begin, rest and end centres, speed, size, frame image, id and texts. A UiLoader then builds
 * the controls from the same file, and the panel starts centred on its begin point. Each frame,
 * either Update or UpdateFrac drives UpdateF, depending on the application's vsync updates;
 * UpdateF steps the state 0 fly-in to the rest point and the state 2 fly-out to the end point
 * through MoveTowards. A button click starts the fly-out, and once the panel is closed Update
 * reports the result to the listener. The derived notice, message and name dialogs add labels,
 * keys and input handling on top.
 */
#include "game/FlyWidget.h"

#include <algorithm>
#include <cmath>

#include "app/Common.h"
#include "game/GameApp.h"
#include "graphics/Graphics.h"
#include "resources/IniFile.h"
#include "ui/UiLoader.h"
#include "ui/UiValues.h"
#include "widgets/ButtonWidget.h"
#include "widgets/EditWidget.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

void PlayUiSound(const std::string& name) {
    // With no GameApp as the application, no sound plays.
    if (auto* app = dynamic_cast<GameApp*>(gAppBase)) app->PlaySound(name, true);
}

FlyWidget_t::FlyWidget_t(const std::string& uiFile, int id, bool modal) : BaseDialogWidget(id, modal) {
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_MARK_DIRTY | WIDGETFLAGS_ALLOW_FOCUS;
    IniFile_t file;
    file.Load(uiFile, true);
    int width = 200, height = 250;
    // A file with no sections gives a 200x250 panel. It drops from centre (400,-300) to rest at
    // (400,300) at speed 10, and flies back to where it began.
    if (file.sections.empty()) {
        mBegin[0] = 400, mBegin[1] = -300;
        mEnd[0] = 400, mEnd[1] = -300;
        mSpeed = 10;
        mRest[0] = 400, mRest[1] = 300;
    } else {
        const IniSection* main = file.GetSection("Main");
        // Positions, sizes and the speed are held inside the UI coordinate
        // range, so that a centre minus half a size stays inside int.
        auto coordinate = [&](const char* key, int def) { return UiClampCoordinate(main->GetInt(key, def)); };
        mBegin[0] = static_cast<float>(coordinate("BeginX", 0));
        mBegin[1] = static_cast<float>(coordinate("BeginY", 0));
        mEnd[0] = static_cast<float>(coordinate("EndX", 0));
        mEnd[1] = static_cast<float>(coordinate("EndY", 0));
        // A speed of 0 or below would never bring the panel in (or would send
        // it away for good), and so would 1 on a slant, where each step is cut
        // back to whole pixels: 2 is the least speed that always arrives.
        mSpeed = std::max(2, coordinate("Speed", 100));
        std::string position;
        main->GetString("Position", "", position);
        int count = 0;
        Rect rest = UiParseRect(position, &count);
        // The Position rect needs four numbers and a nonzero width, or else 200,200 with 200x300
        // is used. Its x and y serve as the resting centre, not a corner, because MoveTowards
        // aligns the centre on mRest.
        if (count != 4 || rest.mWidth == 0) rest = Rect(200, 200, 200, 300);
        mRest[0] = static_cast<float>(rest.mX), mRest[1] = static_cast<float>(rest.mY);
        width = rest.mWidth, height = rest.mHeight;
        std::string image, loadedName;
        main->GetString("Image", "", image);
        if (!image.empty()) mOwnsFrame = UiLoadImage(mComponentImage, loadedName, image, "");
        // ID and Modal are taken from the file, 0 and non-modal when absent, after the base was
        // built with the constructor's own id and modal.
        mId = IniReadInt(*main, "ID", 0);
        mIsModal = IniReadInt(*main, "Modal", 0) != 0;
        main->GetString("Caption", "", mDialogHeader);
        main->GetString("Text", "", mDialogLines);
    }
    mWidth = width;
    mHeight = height;
    mLoader = std::make_unique<UiLoader>(uiFile, this);
    mState = 0;
    // The panel starts centred on the begin point in state 0, so the first updates fly it in.
    Resize(static_cast<int>(mBegin[0]) - width / 2, static_cast<int>(mBegin[1]) - height / 2, width, height);
}

FlyWidget_t::~FlyWidget_t() {
    mLoader.reset();
    // The frame image is deleted only when it was loaded here from the file.
    if (mOwnsFrame) {
        delete mComponentImage;
        mComponentImage = nullptr;
    }
}

void FlyWidget_t::PlaceCentre(float x, float y) {
    Resize(static_cast<int>(x) - mWidth / 2, static_cast<int>(y) - mHeight / 2, mWidth, mHeight);
}

bool FlyWidget_t::MoveTowards(const float target[2], float frac) {
    // The current centre comes from the integer position plus half the size, so an odd size loses
    // half a pixel.
    const float cx = static_cast<float>(mX + mWidth / 2);
    const float cy = static_cast<float>(mY + mHeight / 2);
    const float dx = target[0] - cx, dy = target[1] - cy;
    const float len = std::sqrt(dx * dx + dy * dy);
    float sx = 0, sy = 0;
    // A zero distance leaves the step at zero, and 0 <= 0 then counts as arrival.
    if (len > 0) {
        sx = dx / len * static_cast<float>(mSpeed) * frac;
        sy = dy / len * static_cast<float>(mSpeed) * frac;
    }
    // Squared lengths compare the remaining distance with the step. For example, a panel moving
    // from centre (400,-300) to rest at (400,300) at speed 100 and frac 1 moves 100 per update and
    // snaps onto the rest point at the sixth update.
    if (dx * dx + dy * dy <= sx * sx + sy * sy) {
        PlaceCentre(target[0], target[1]);
        return true;
    }
    PlaceCentre(cx + sx, cy + sy);
    return false;
}

void FlyWidget_t::UpdateF(float frac) {
    if (mState == 0) {
        // Each flight sound plays once per panel, on the first update of its flight.
        if (mFlyInSound) {
            PlayUiSound("flywindow");
            mFlyInSound = false;
        }
        if (MoveTowards(mRest, frac)) mState = 1;
    } else if (mState == 2) {
        if (mFlyOutSound) {
            PlayUiSound("flywindow");
            mFlyOutSound = false;
        }
        if (MoveTowards(mEnd, frac)) {
            mState = 3;
            // The chosen button becomes the result only on arrival at the end point.
            mResult = mFlyResult;
        }
    }
}

void FlyWidget_t::Update() {
    BaseDialogWidget::Update();
    // Once the panel is closed with a result set, the listener hears it on every update until the
    // panel is taken away.
    if (mState == 3 && mResult != NO_RESULT) {
        mResult = mFlyResult;
        if (mDialogListener != nullptr) mDialogListener->DialogButtonClicked(mId, mResult);
    }
    // With vsync updates the motion comes from UpdateFrac instead, so each frame moves the panel
    // once, by frac of a step. Otherwise each update moves it a whole step.
    if (gAppBase == nullptr || !gAppBase->mVSyncUpdates) UpdateF(1.0f);
}

void FlyWidget_t::UpdateFrac(float fraction) {
    BaseDialogWidget::UpdateFrac(fraction);
    if (gAppBase != nullptr && gAppBase->mVSyncUpdates) UpdateF(fraction);
}

void FlyWidget_t::KeyUp(int key) {
    // F6 writes the control positions back into the file, for the layout
    // work in debug-key mode only: a stray key never rewrites data files.
    if (key == 117 && gAppBase != nullptr && gAppBase->mDebugKeysEnabled) mLoader->SavePositions();
}

void FlyWidget_t::ButtonClicked(int id) {
    if (id == -1) return;
    PlayUiSound("MouseDown");
    // A click even during the fly-in turns the panel straight round to fly out.
    mFlyResult = id;
    mState = 2;
}

void FlyWidget_t::ButtonMouseEnter(int id) {
    // The hover sound plays only while the panel rests.
    if (id != -1 && mState == 1) PlayUiSound("MouseEnter");
}

FlyMessage::FlyMessage(const std::string& uiFile, const std::string& text) : FlyWidget_t(uiFile, 555, true) {
    // The Label control shows the given text; the notice is modal whatever its file says.
    if (auto* label = dynamic_cast<ButtonWidget*>(mLoader->GetWidget("Label"))) label->mLabel = text;
    mIsModal = true;
}

void FlyMessage::Update() {
    FlyWidget_t::Update();
    // Only updates at rest are counted. At 100 the panel starts flying out by itself with the
    // current fly result, which is 0 unless a button set one.
    if (mState == 1 && ++mShownTicks >= mLimit) mState = 2;
}

MessageDialog::MessageDialog(const std::string& uiFile, const std::string& caption, const std::string& message)
    : FlyWidget_t(uiFile, 0, true) {
    if (auto* c = dynamic_cast<ButtonWidget*>(mLoader->GetWidget("Caption"))) c->mLabel = caption;
    mMessage = mLoader->GetWidget("Message");
    // The message text is kept on its widget but the widget is hidden. Draw renders the text
    // word-wrapped in that widget's rect, with its font and colour.
    if (auto* m = dynamic_cast<ButtonWidget*>(mMessage)) {
        m->mLabel = message;
        m->SetVisible(false);
    }
}

void MessageDialog::Draw(Graphics* g) {
    FlyWidget_t::Draw(g);
    auto* m = dynamic_cast<HyperlinkWidget*>(mMessage);
    if (m == nullptr || m->mFont == nullptr) return;
    g->SetFont(m->mFont);
    g->SetColor(m->mColor);
    g->DrawWordWrappedInRect(Rect(m->mX, m->mY, m->mWidth, m->mHeight), m->mLabel, 20, 0);
}

void MessageDialog::KeyUp(int key) {
    // Enter, when the file has an Ok button, sets result 1 at once with no fly-out. Escape, when
    // there is a Cancel button, sets 1001 and makes 2 the fly result.
    if (key == 13 && mLoader->GetWidget("Ok") != nullptr) {
        mResult = 1;
    } else if (key == 27 && mLoader->GetWidget("Cancel") != nullptr) {
        mResult = 1001;
        mFlyResult = 2;
    }
}

UserNameDialog::UserNameDialog(const std::string& uiFile) : FlyWidget_t(uiFile, 0, true) {
    mEdit = dynamic_cast<EditWidget*>(mLoader->GetWidget("Edit"));
    if (mEdit != nullptr) mEdit->mMaxChars = 12;
}

void UserNameDialog::Update() {
    // Focus goes to the edit on the first update that has a widget manager, which is once the
    // dialog has been added. It is not retried after that.
    if (mFocusPending && mEdit != nullptr && mWidgetManager != nullptr) {
        mWidgetManager->SetFocus(mEdit);
        mFocusPending = false;
    }
    FlyWidget_t::Update();
}

void UserNameDialog::Draw(Graphics* g) {
    FlyWidget_t::Draw(g);
    mLoader->DrawLevelImages(g, 0);
}

bool UserNameDialog::AllowChar(int id, char c) {
    (void)id;
    // Only ASCII letters and digits pass; spaces, punctuation and all other characters are
    // refused.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void UserNameDialog::EditTextEntered(int id, const std::string& text) {
    (void)id, (void)text;
    // Entering the text acts as button 1.
    ButtonClicked(1);
}

std::string UserNameDialog::Text() const { return mEdit != nullptr ? mEdit->mString : std::string(); }

void UserNameDialog::ButtonClicked(int id) {
    // The trimmed text is written back first, so Text returns it without outer spaces. Button 1
    // with nothing left is ignored and the dialog stays, while any other button closes it even
    // when empty.
    if (mEdit != nullptr) mEdit->SetText(Trim(mEdit->mString));
    if (id == 1 && Text().empty()) return;
    FlyWidget_t::ButtonClicked(id);
}

}  // namespace Kavo
