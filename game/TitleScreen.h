#pragma once
// The loading screen: the picture of "ui/title.txt", a bar that fills with
// the loading progress and the "Loading" label. Once loading is done it
// leaves for the main menu at once.
#include <functional>
#include <memory>

#include "game/BaseDialogWidget.h"

namespace Kavo {

class ButtonWidget;
class Image;
class UiLoader;
struct Point;

class TitleScreen : public BaseDialogWidget {
public:
    TitleScreen();
    ~TitleScreen() override;

    void Draw(Graphics* g) override;
    void DumpState(std::string& controls) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void ButtonClicked(int id) override;
    void ButtonMouseEnter(int id) override;
    // Loading succeeded: acts as a click on the continue button.
    void LoadingDone();
    // The pixels of the bar drawn at that progress (0..1).
    static int BarFill(double progress, int barWidth);

    Widget* mContinue = nullptr;
    bool mLoaded = false;
    std::unique_ptr<UiLoader> mLoader;
    Point* mBarPos = nullptr;
    // Run on the continue action once loaded: releases the title resources
    // and switches to the main menu.
    std::function<void()> mOnContinue;
    // The bar picture (IMAGE_TITLE_PROGRESS unless a test sets another).
    Image* mBarImage = nullptr;
};

}  // namespace Kavo
