#include "game/OptionsDialog.h"

#include "game/GameApp.h"
#include "game/UsersManager.h"
#include "sound/SoundSystem.h"
#include "ui/UiLoader.h"
#include "widgets/Checkbox.h"

namespace Kavo {

OptionsDialog::OptionsDialog(const std::string& uiFile, GameApp* app) : FlyWidget_t(uiFile, 0, true), mApp(app) {
    mBackgroundInsets = Insets(0, 0, 0, 0);
    mContentInsets = Insets(0, 0, 0, 0);
    UiLoader* ui = GetUiLoader();
    mMusic = dynamic_cast<Slider*>(ui->GetWidget("MusicVolume"));
    mEffects = dynamic_cast<Slider*>(ui->GetWidget("EffectVolume"));
    m3D = dynamic_cast<Checkbox*>(ui->GetWidget("3DMode"));
    mFullScreen = dynamic_cast<Checkbox*>(ui->GetWidget("FullScreen"));
    PlayerProfile* player = UsersManager::Instance().CurrentUser();
    const double music = player != nullptr ? player->mMusicVolume : app->GetMusicVolume();
    const double effects = player != nullptr ? player->mSfxVolume : app->GetSfxVolume();
    if (mMusic != nullptr) mMusic->mVal = music;
    if (mEffects != nullptr) mEffects->mVal = effects;
    Sound::SetGroupVolume(1, static_cast<int>(app->GetSfxVolume() * 100));
    Sound::SetGroupVolume(3, static_cast<int>(app->GetMusicVolume() * 100));
    if (m3D != nullptr) m3D->mChecked = app->Is3DAccelerated();
    if (mFullScreen != nullptr) mFullScreen->mChecked = !app->mIsWindowed;
    mShownWindowed = app->mIsWindowed;
}

void OptionsDialog::Update() {
    FlyWidget_t::Update();
    // A mode change while the panel is open (Alt+Enter, a maximised window)
    // shows in the box, so that accepting keeps the mode instead of switching
    // back. A box the player changed stays as it is until the mode changes.
    if (mApp->mIsWindowed != mShownWindowed) {
        mShownWindowed = mApp->mIsWindowed;
        if (mFullScreen != nullptr) mFullScreen->SetChecked(!mShownWindowed, false);
    }
}

void OptionsDialog::SliderValueChanged(int id, double value) {
    PlayerProfile* player = UsersManager::Instance().CurrentUser();
    if (id == 1) {
        if (player != nullptr) player->mMusicVolume = static_cast<float>(value);
        mApp->SetMusicVolume(value);
        Sound::SetGroupVolume(3, static_cast<int>(mApp->GetMusicVolume() * 100));
    } else if (id == 2) {
        if (player != nullptr) player->mSfxVolume = static_cast<float>(value);
        mApp->SetSfxVolume(value);
        Sound::SetGroupVolume(1, static_cast<int>(mApp->GetSfxVolume() * 100));
        if (mEffects == nullptr || !mEffects->mDragging) PlayUiSound("MouseDown");
    }
}

void OptionsDialog::CheckboxChecked(int id, bool checked) {
    PlayUiSound("MouseDown");
    if (id == 1 && checked) {
        if (!mApp->Is3DSupported()) {
            if (m3D != nullptr) m3D->SetChecked(false, true);
            mApp->ShowMessageBox(5);
        } else if (!mApp->Is3DRecommended()) {
            mApp->ShowMessageBox(6);
        }
    } else if (id == 2 && !checked && mApp->mForceFullscreen) {
        mApp->ShowMessageBox(7);
        if (mFullScreen != nullptr) mFullScreen->SetChecked(true, true);
    }
}

void OptionsDialog::ButtonClicked(int id) {
    PlayUiSound("MouseDown");
    if (id != 1) return;
    const bool windowed = mFullScreen != nullptr && !mFullScreen->mChecked;
    const bool is3D = m3D != nullptr && m3D->mChecked;
    // The application's own volumes are kept in step with the player file,
    // and the accepted mode is stored as the end of the run would store it:
    // a start after a kill, even one during the switch, plays at what Options
    // shows, in the mode accepted.
    mApp->WriteAcceptedSettingsToRegistry(windowed, is3D);
    mApp->SwitchScreenMode(windowed, is3D, false);
    mFlyResult = 1;
    mState = 2;
    UsersManager::Instance().Save();
}

}  // namespace Kavo
