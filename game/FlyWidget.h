#pragma once
// Sliding panels: every pop-up of the game flies in from a start point to its
// resting place, waits, flies out when a button closes it, and then tells its
// listener which button closed it (on every update until it is removed). Look,
// controls and motion come from the panel's UI description file, whose Main
// section describes the panel itself.
#include <memory>
#include <string>

#include "game/BaseDialogWidget.h"

namespace Kavo {

class EditWidget;
class UiLoader;

// Plays an interface sound through the game application ("base" description);
// nothing without one.
void PlayUiSound(const std::string& name);

class FlyWidget_t : public BaseDialogWidget {
public:
    FlyWidget_t(const std::string& uiFile, int id, bool modal);
    ~FlyWidget_t() override;

    UiLoader* GetUiLoader() { return mLoader.get(); }
    // Moves the centre speed x frac towards target; true (and the centre
    // exactly on target) on arrival.
    bool MoveTowards(const float target[2], float frac);
    void Update() override;
    void UpdateFrac(float fraction) override;
    virtual void UpdateF(float frac);
    void KeyUp(int key) override;
    void ButtonClicked(int id) override;
    void ButtonMouseEnter(int id) override;

    int mSpeed = 100;
    float mBegin[2] = {0, 0};
    float mRest[2] = {0, 0};
    float mEnd[2] = {0, 0};
    int mTag = 0;
    int mState = 0;  // 0 flying in, 1 shown, 2 flying out, 3 closed
    int mFlyResult = 0;
    bool mFlyInSound = true;
    bool mFlyOutSound = true;
    std::unique_ptr<UiLoader> mLoader;
    bool mOwnsFrame = false;  // the frame image was loaded from a file

protected:
    void PlaceCentre(float x, float y);
};

// A one-line notice that closes itself after 100 shown updates.
class FlyMessage : public FlyWidget_t {
public:
    FlyMessage(const std::string& uiFile, const std::string& text);
    void Update() override;

    int mShownTicks = 0;
    int mLimit = 100;
};

// A caption and a word-wrapped message with one or two answers.
class MessageDialog : public FlyWidget_t {
public:
    MessageDialog(const std::string& uiFile, const std::string& caption, const std::string& message);
    void Draw(Graphics* g) override;
    void KeyUp(int key) override;

    Widget* mMessage = nullptr;
};

// Asks for a new player's name: letters and digits, at most 12.
class UserNameDialog : public FlyWidget_t {
public:
    explicit UserNameDialog(const std::string& uiFile);
    void Update() override;
    void Draw(Graphics* g) override;
    void ButtonClicked(int id) override;
    void EditTextEntered(int id, const std::string& text) override;
    bool AllowChar(int id, char c) override;
    std::string Text() const;

    bool mFocusPending = true;
    EditWidget* mEdit = nullptr;
};

}  // namespace Kavo
