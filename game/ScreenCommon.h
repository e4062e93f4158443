#pragma once
// Small helpers the adventure screens share.
#include <string>

namespace Kavo {

class GameApp;
class MemoryImage;
class Widget;

// Starts "music/mainmenu" (after stopping the track) unless it plays already.
void PlayMainMenuMusic(GameApp* app);
// The text of a label or button; nothing for none.
void SetWidgetLabel(Widget* widget, const std::string& text);
std::string WidgetLabel(Widget* widget);
// The game's image of a resource-id name, or none.
MemoryImage* ResourceMemoryImage(const char* name);
// Plays an interface sound through the application's "base" description.
void PlayScreenSound(GameApp* app, const char* name);

}  // namespace Kavo
