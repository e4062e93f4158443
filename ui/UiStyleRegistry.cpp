/*
 * Reads the style sections of a UI style file into UiDescription records keyed by section name.
 * Load walks every section, turns its Type into a kind through the name table, and skips sections
 * whose Type is unknown. It then fills the record through ReadStyle, which picks the reader of
 * that kind. The readers fill fields from keys with small helpers that give 0 for missing or
 * malformed values. Global hands out one function-local static registry. Find returns a pointer
 * the registry owns, which stays good until Clear or a later Load of the same name replaces that
 * entry.
 */
#include "ui/UiStyleRegistry.h"

#include "game/ResourceIds.h"
#include "resources/IniFile.h"
#include "ui/UiValues.h"

namespace Kavo {

namespace {

// Integer and colour keys: 0 when missing or malformed.
int ReadInt(const IniSection& s, const char* key) { return IniReadInt(s, key, 0); }
// Offsets and sizes: 0 when missing or malformed, held inside the coordinate range.
int ReadCoordinate(const IniSection& s, const char* key) { return UiClampCoordinate(ReadInt(s, key)); }
// Only exactly 1 counts as set; "2", "yes", a malformed value or a missing key all read as false.
bool ReadFlag(const IniSection& s, const char* key) { return ReadInt(s, key) == 1; }
// A missing Font key passes an empty name to ResourceIdByName, so a reader that calls this always
// overwrites mFontId's default of 113 with whatever that lookup gives.
int ReadFont(const IniSection& s) { return ResourceIdByName(UiStyleRegistry::ReadString(s, "Font")); }

struct KindName {
    const char* mName;
    UiKind mKind;
};
// The exact, case-sensitive names accepted for Type; their order matters only to the linear search
// in UiKindByName.
constexpr KindName kKindNames[] = {
    {"Button", UiKind::Button},     {"DialogButton", UiKind::DialogButton},
    {"RadioButton", UiKind::RadioButton}, {"CheckBox", UiKind::CheckBox},
    {"Slider", UiKind::Slider},     {"Link", UiKind::Link},
    {"NumberLabel", UiKind::NumberLabel}, {"ListBox", UiKind::ListBox},
    {"Edit", UiKind::Edit},
};

}  // namespace

// Linear scan over the table; kind is left untouched when no name matches, and the caller skips
// the section.
bool UiKindByName(const std::string& type, UiKind& kind) {
    for (const KindName& k : kKindNames)
        if (type == k.mName) {
            kind = k.mKind;
            return true;
        }
    return false;
}

UiStyleRegistry& UiStyleRegistry::Global() {
    // A function-local static is built on first call, with initialisation that C++11 makes
    // thread-safe, and lives until program exit.
    static UiStyleRegistry registry;
    return registry;
}

std::string UiStyleRegistry::ReadString(const IniSection& s, const std::string& key) {
    return IniReadString(s, key);
}

Rect UiStyleRegistry::ReadRect(const IniSection& s, const std::string& key) { return IniReadRect(s, key); }

void UiStyleRegistry::ReadButtonStyle(UiDescription& d, const IniSection& s) {
    d.mNormalRect = ReadRect(s, "NormalRect");
    d.mOverRect = ReadRect(s, "OverRect");
    d.mDownRect = ReadRect(s, "DownRect");
    d.mDisabledRect = ReadRect(s, "DisabledRect");
    d.mImage = ReadString(s, "Image");
    d.mNormalImage = ReadString(s, "NormalImage");
    d.mOverImage = ReadString(s, "OverImage");
    d.mDownImage = ReadString(s, "DownImage");
    d.mDisabledImage = ReadString(s, "DisabledImage");
    d.mDoFinger = ReadFlag(s, "DoFinger");
    d.mLabelColor = ReadInt(s, "COLOR_LABEL");
    d.mLabelHiliteColor = ReadInt(s, "COLOR_LABEL_HILITE");
    d.mFontId = ReadFont(s);
}

void UiStyleRegistry::ReadRadioButtonStyle(UiDescription& d, const IniSection& s) {
    // Radio buttons read every button key first, then add the two check-state rects.
    ReadButtonStyle(d, s);
    d.mUncheckedRect = ReadRect(s, "UncheckedRect");
    d.mCheckedRect = ReadRect(s, "CheckedRect");
}

void UiStyleRegistry::ReadCheckBoxStyle(UiDescription& d, const IniSection& s) {
    // Both check states take the one Image value; only the two rects tell the states apart.
    d.mUncheckedImage = d.mCheckedImage = ReadString(s, "Image");
    d.mUncheckedRect = ReadRect(s, "UncheckedRect");
    d.mCheckedRect = ReadRect(s, "CheckedRect");
    d.mDoFinger = ReadFlag(s, "DoFinger");
}

void UiStyleRegistry::ReadSliderStyle(UiDescription& d, const IniSection& s) {
    d.mTrackImage = ReadString(s, "ImageTrack");
    d.mThumbImage = ReadString(s, "ImageThumb");
    d.mDoFinger = ReadFlag(s, "DoFinger");
}

void UiStyleRegistry::ReadLinkStyle(UiDescription& d, const IniSection& s) {
    d.mFontId = ReadFont(s);
    d.mColor = ReadInt(s, "Color");
    d.mOverColor = ReadInt(s, "OverColor");
    // Underline and shadow values are held in the coordinate range like positions, so adding them
    // to a position stays inside int.
    d.mUnderLine = ReadCoordinate(s, "UnderLine");
    d.mUnderOffset = ReadCoordinate(s, "UnderOffset");
    d.mShadowX = ReadCoordinate(s, "ShadowX");
    d.mShadowY = ReadCoordinate(s, "ShadowY");
    d.mShadowColor = ReadInt(s, "ShadowColor");
    d.mDoFinger = ReadFlag(s, "DoFinger");
    // Align defaults to 1, not 0, when the key is missing or malformed, matching mAlign's initial
    // value.
    d.mAlign = IniReadInt(s, "Align", 1);
    d.mWrappedDraw = ReadFlag(s, "WrappedDraw");
}

void UiStyleRegistry::ReadListBoxStyle(UiDescription& d, const IniSection& s) {
    d.mFontId = ReadFont(s);
    d.mTextColor = ReadInt(s, "COLOR_TEXT");
    d.mHiliteColor = ReadInt(s, "COLOR_HILITE");
    d.mBkgColor = ReadInt(s, "COLOR_BKG");
}

void UiStyleRegistry::ReadEditStyle(UiDescription& d, const IniSection& s) {
    ReadListBoxStyle(d, s);
    d.mOutlineColor = ReadInt(s, "COLOR_OUTLINE");
}

void UiStyleRegistry::ReadStyle(UiDescription& d, const IniSection& s) {
    // Every UiKind enumerator is listed. Button and DialogButton share the button reader, and Link
    // and NumberLabel share the link reader.
    switch (d.mKind) {
        case UiKind::Button:
        case UiKind::DialogButton: ReadButtonStyle(d, s); break;
        case UiKind::RadioButton: ReadRadioButtonStyle(d, s); break;
        case UiKind::CheckBox: ReadCheckBoxStyle(d, s); break;
        case UiKind::Slider: ReadSliderStyle(d, s); break;
        case UiKind::Link:
        case UiKind::NumberLabel: ReadLinkStyle(d, s); break;
        case UiKind::ListBox: ReadListBoxStyle(d, s); break;
        case UiKind::Edit: ReadEditStyle(d, s); break;
    }
}

void UiStyleRegistry::Load(const std::string& path) {
    IniFile_t file;
    file.Load(path, true);
    for (const auto& section : file.sections) {
        // Each section gets a fresh record, so every style starts from the struct defaults. A
        // record whose Type is unknown is dropped by the continue.
        auto d = std::make_unique<UiDescription>();
        if (!UiKindByName(ReadString(section.second, "Type"), d->mKind)) continue;
        ReadStyle(*d, section.second);
        // Assigning to an existing name deletes the earlier record, so any pointer Find gave for
        // it is no longer valid.
        mStyles[section.first] = std::move(d);
    }
}

const UiDescription* UiStyleRegistry::Find(const std::string& name) const {
    auto it = mStyles.find(name);
    return it == mStyles.end() ? nullptr : it->second.get();
}

}  // namespace Kavo
