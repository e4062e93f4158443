#pragma once
// Builds a screen's controls from its UI description file: one control,
// picture or named point per section, the controls added to an owner dialog
// and connected to its listener interfaces. The owner keeps the loader and
// asks it for controls and points by section name (exact letter case).
//
// Lifetime: the loader's destructor removes and deletes every child of the
// owner, so an owner removes whatever it added itself before deleting the
// loader. Pictures and fonts the loader loads for its controls belong to the
// loader: a control built with AddToWidget other than 1 (kept by name, not
// added) must not be drawn after its loader is gone.
#include <map>
#include <string>
#include <vector>

#include "app/KavoAppBase.h"
#include "graphics/Color.h"
#include "graphics/SharedImage.h"
#include "ui/UiStyleRegistry.h"
#include "ui/UiValues.h"

namespace Kavo {

class BaseDialogWidget;
class ButtonWidget;
class Dialog;
class EditWidget;
class Font;
class Graphics;
class HyperlinkWidget;
class Image;
class RadioButton;
class Widget;
class ZURButtonWidget;
class ZURCheckbox;
class ZURDialogButton;
class ZURSlider;

// A picture of a Type Image section, drawn by DrawLevelImages.
struct UiLevelImage {
    Image* mImage = nullptr;
    int mX = 0, mY = 0;
    int mLevel = 0;
    bool mOwned = false;  // loaded from a file for this loader, which deletes it
};

// Clears the slot and the name; then a file that exists is loaded into the
// slot (a new image the caller owns: true). Otherwise the file name, or the
// resource name when the file name is empty, is looked up as a resource id
// and the slot gets that resource's image (shared: false).
bool UiLoadImage(Image*& slot, std::string& loadedName, const std::string& file,
                 const std::string& resourceName);

// Shows a fatal data error as a resource error is shown (popup, exit code 1).
// Off the main thread (the loading thread building screens) the popup goes to
// the main thread and UiDataErrorAbort is thrown instead: the thread's owner
// stops its work and ends the game with code 1 (GameApp's loading thread does,
// as for a failed resource group), so that the box is seen and the process
// is not ended under the main thread's feet.
[[noreturn]] void UiDataError(const std::string& text);
struct UiDataErrorAbort {
    std::string mText;
};

class UiLoader {
public:
    // The most sections a description may hold (the shipped ones hold a few
    // dozen at most). A file beyond it is damaged data: it builds nothing and
    // ends the game as UiDataError does, naming the file and the limit.
    static constexpr int kMaxSections = 1000;

    // Reads the file and builds everything; a file without sections builds
    // nothing. Without an owner the controls get no listener and the loader
    // deletes them itself.
    UiLoader(const std::string& path, Dialog* owner);
    UiLoader(const UiLoader&) = delete;
    UiLoader& operator=(const UiLoader&) = delete;
    ~UiLoader();

    // The control built from that section, or none.
    Widget* GetWidget(const char* name);
    // The point of a Type Point section, or none. Its numbers are positions
    // or sizes, held inside +-kUiCoordinateLimit.
    Point* GetPoint(const char* name);
    // The packed colour a Type Point section holds in X, as written; false
    // (colour untouched) without that section.
    bool GetPointColor(const char* name, Color& color) const;
    // The control of that section as T; a missing section or a control of
    // another kind is a fatal data error naming the file, the section and
    // the expected kind. For controls a screen uses without a test.
    template <typename T>
    T* RequireWidget(const char* name, const char* kindName) {
        T* widget = dynamic_cast<T*>(GetWidget(name));
        if (widget == nullptr) UiDataError(RequireErrorText(name, kindName));
        return widget;
    }

    // Draws the level images of that level in list order, at float
    // coordinates when the display runs in 3D.
    void DrawLevelImages(Graphics* g, int level);
    // Writes the current position of every control into a copy of the file
    // under the same relative path in the per-user data folder (other keys
    // and comments kept). Level images and points are not written.
    void SavePositions();
    // Font id below 113: the resource font (shared). Otherwise a new image
    // font (owned by the caller) from the file, or from the fallback font
    // "fonts\_ContinuumBold12" when the file name is empty.
    static Font* GetFont(int fontId, const std::string& fileName);

    // The style appliers: dress a control from a style.
    void ApplyButtonStyle(ButtonWidget* button, const UiDescription& d);
    void ApplyDialogButtonStyle(ZURDialogButton* button, const UiDescription& d);
    void ApplyRadioButtonStyle(RadioButton* button, const UiDescription& d);
    void ApplyCheckBoxStyle(ZURCheckbox* box, const UiDescription& d);
    void ApplySliderStyle(ZURSlider* slider, const UiDescription& d);
    void ApplyLinkStyle(HyperlinkWidget* link, const UiDescription& d);
    void ApplyEditStyle(EditWidget* edit, const UiDescription& d);

    // The path written by SavePositions for this loader's file.
    std::string SavePath() const;
    std::string RequireErrorText(const char* name, const char* kindName) const;

    Dialog* mOwner;
    std::vector<UiLevelImage> mLevelImages;
    std::map<std::string, Point> mPoints;
    std::map<std::string, Point> mPointValues;  // the points' numbers as written
    std::map<std::string, Widget*> mWidgets;
    std::string mPath;

private:
    // A style picture: a file is loaded once as a shared image the loader
    // holds; otherwise the resource of that name (or of the fallback).
    Image* StyleImage(const std::string& file, const std::string& resourceName);
    // Gives the font of the id to the control through setFont, releasing a
    // font made for it once the control holds its copy.
    template <typename SetFont>
    void GiveFont(int fontId, SetFont setFont);
    Widget* BuildControl(const std::string& name, const IniSection& section, const std::string& type);
    void BuildListBox(const std::string& name, const IniSection& section, int id, int fontId);

    std::vector<SharedImageHandle> mStyleImages;
    std::vector<Font*> mListFonts;       // fonts of the list boxes, owned
    std::vector<Widget*> mUnownedWidgets;  // built without an owner, deleted here
};

}  // namespace Kavo
