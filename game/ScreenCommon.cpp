/*
 * Thin helpers over the sound system, button labels and resource images. The label helpers act
 * only on ButtonWidget instances: any other widget, or null, is left unchanged or reads as an
 * empty string.
 */
#include "game/ScreenCommon.h"

#include "game/GameApp.h"
#include "game/ResourceIds.h"
#include "graphics/MemoryImage.h"
#include "sound/SoundSystem.h"
#include "widgets/ButtonWidget.h"

namespace Kavo {

void PlayMainMenuMusic(GameApp* app) {
    // The check is by track name, so a screen entered again keeps the menu track playing instead
    // of restarting it.
    if (Sound::GetBackgroundMusicName() == "music/mainmenu") return;
    if (app != nullptr) app->StopMusic();
    Sound::PlayBackgroundMusic("music/mainmenu", 2000, 1000);
}

void SetWidgetLabel(Widget* widget, const std::string& text) {
    if (auto* b = dynamic_cast<ButtonWidget*>(widget)) b->mLabel = text;
}

std::string WidgetLabel(Widget* widget) {
    auto* b = dynamic_cast<ButtonWidget*>(widget);
    return b != nullptr ? b->mLabel : std::string();
}

MemoryImage* ResourceMemoryImage(const char* name) {
    return dynamic_cast<MemoryImage*>(ResourceImageById(ResourceIdByName(name)));
}

void PlayScreenSound(GameApp* app, const char* name) {
    if (app != nullptr) app->PlaySound(name, true);
}

}  // namespace Kavo
