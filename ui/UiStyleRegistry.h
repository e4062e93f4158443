#pragma once
// Named looks of buttons, check boxes, sliders, links, list boxes and edit
// fields, read once from "ui/interf.txt": each section is a style, its name
// the section name (matched exactly, letter case included), its kind the
// value of Type (also exact). A control of a UI description names a style
// with Description, or is read as an inline style by the same readers.
#include <map>
#include <memory>
#include <string>

#include "graphics/Color.h"

class IniSection;

namespace Kavo {

enum class UiKind { Button, DialogButton, RadioButton, CheckBox, Slider, Link, NumberLabel, ListBox, Edit };

// The kind of an exact Type name; false for any other name.
bool UiKindByName(const std::string& type, UiKind& kind);

// One style: the common part, then every kind's tail (a reader fills only the
// fields of the keys it reads). Colours are packed 0xAARRGGBB; an alpha byte
// of 0 becomes opaque when the style is applied.
struct UiDescription {
    UiKind mKind = UiKind::Button;

    Rect mNormalRect, mOverRect, mDownRect, mDisabledRect, mUncheckedRect, mCheckedRect;
    std::string mImage, mNormalImage, mOverImage, mDownImage, mDisabledImage;
    int mLabelColor = 0;
    int mLabelHiliteColor = 0;
    int mFontId = 113;  // no resource font
    bool mDoFinger = false;

    // Slider.
    std::string mTrackImage, mThumbImage;
    // CheckBox: both hold the value of Image.
    std::string mUncheckedImage, mCheckedImage;
    // Link, NumberLabel.
    int mColor = 0, mOverColor = 0, mUnderLine = 0, mUnderOffset = 0;
    int mShadowX = 0, mShadowY = 0, mShadowColor = 0;
    int mAlign = 1;
    bool mWrappedDraw = false;
    // ListBox and Edit (mTextColor, mHiliteColor, mBkgColor), Edit (mOutlineColor).
    int mTextColor = 0, mHiliteColor = 0, mBkgColor = 0, mOutlineColor = 0;
};

class UiStyleRegistry {
public:
    // The game's one registry.
    static UiStyleRegistry& Global();

    // Registers one style per section with a known Type; a file without
    // sections leaves the registry as it was. A name registered again takes
    // the new style.
    void Load(const std::string& path);
    // The style of exactly that name, or none.
    const UiDescription* Find(const std::string& name) const;
    // Forgets every style (tests start from an empty registry with it).
    void Clear() { mStyles.clear(); }

    static void ReadButtonStyle(UiDescription& d, const IniSection& s);
    static void ReadRadioButtonStyle(UiDescription& d, const IniSection& s);
    static void ReadCheckBoxStyle(UiDescription& d, const IniSection& s);
    static void ReadSliderStyle(UiDescription& d, const IniSection& s);
    static void ReadLinkStyle(UiDescription& d, const IniSection& s);
    static void ReadListBoxStyle(UiDescription& d, const IniSection& s);
    static void ReadEditStyle(UiDescription& d, const IniSection& s);
    // Fills d from s with the reader of d's kind.
    static void ReadStyle(UiDescription& d, const IniSection& s);

    // The value trimmed, or empty.
    static std::string ReadString(const IniSection& s, const std::string& key);
    // "%d,%d,%d,%d"; zeros from the first missing or bad number on.
    static Rect ReadRect(const IniSection& s, const std::string& key);

private:
    std::map<std::string, std::unique_ptr<UiDescription>> mStyles;
};

}  // namespace Kavo
