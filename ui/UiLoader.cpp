/*
 * Builds the controls of an ini-style UI description on an owner dialog and keeps the pictures,
 * points and fonts they need. The constructor walks the sections in order: Image and Point
 * sections are stored here, and every other type goes through BuildControl. BuildControl takes a
 * named style from the global registry, or reads the section itself as a style, then applies it
 * with the matching Apply*Style method. Pictures loaded from files stay held in mStyleImages, and
 * owned level images and duplicated list fonts are freed by the destructor. With no owner, the
 * loader keeps and deletes the controls itself.
 */
#include "ui/UiLoader.h"

#include <cstdio>
#include <cstdlib>

#include "app/Common.h"
#include "game/BaseDialogWidget.h"
#include "game/NumberLabelWidget.h"
#include "game/ResourceIds.h"
#include "game/TermTable.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "resources/IniFile.h"
#include "widgets/EditWidget.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/StyledWidgets.h"
#include "widgets/WidgetHost.h"

namespace Kavo {

namespace {

constexpr const char* kFallbackFont = "fonts\\_ContinuumBold12";

// With no app object every name counts as absent, so loads fall back to the resource table.
bool FileExists(const std::string& path) { return gAppBase != nullptr && gAppBase->FileExists(path); }

// The image of a resource name, or none.
Image* ResourceImage(const std::string& name) {
    const int id = ResourceIdByName(name);
    // An id at or past kResourceIdCount gives no image.
    return id < kResourceIdCount ? ResourceImageById(id) : nullptr;
}

std::string TermOf(const std::string& key) { return TermTable::Instance()->GetText(key); }

}  // namespace

// Returns true only when the picture came from a file, which the caller then owns. With an empty
// file it looks up resourceName and returns false. With a file that does not exist, the file text
// itself is tried as a resource name. Example: file "" and "simageid" gives that resource's image
// and false.
bool UiLoadImage(Image*& slot, std::string& loadedName, const std::string& file,
                 const std::string& resourceName) {
    slot = nullptr;
    loadedName.clear();
    if (file.empty()) {
        if (resourceName.empty()) return false;
        slot = ResourceImage(resourceName);
        return false;
    }
    if (FileExists(file)) {
        slot = gAppBase->GetImage(file, true);
        return true;
    }
    slot = ResourceImage(file);
    return false;
}

// With an app object it shows a popup first. Off the main thread it throws UiDataErrorAbort,
// otherwise it calls DoExit(1). If that returns, or there is no app object, the text goes to
// stderr and the process exits with 1.
void UiDataError(const std::string& text) {
    if (gAppBase != nullptr) {
        gAppBase->Popup(text);
        if (!gAppBase->OnMainThread()) throw UiDataErrorAbort{text};
        gAppBase->DoExit(1);
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::exit(1);
}

UiLoader::UiLoader(const std::string& path, Dialog* owner) : mOwner(owner), mPath(path) {
    IniFile_t file;
    file.Load(path, true);
    // Counted before any control is built: each one holds fonts and pictures.
    if (file.sections.size() > size_t(kMaxSections))
        UiDataError(StrFormat("UI description \"%s\": %zu sections, at most %d", path.c_str(),
                              file.sections.size(), kMaxSections));
    // Sections without a Type key are skipped.
    for (const auto& [name, section] : file.sections) {
        const std::string type = IniReadString(section, "Type");
        if (type.empty()) continue;
        if (type == "Image") {
            Image* picture = nullptr;
            std::string loadedName;
            // The "owned" result is stored with the picture so that the destructor deletes
            // file-loaded pictures only; Level defaults to 0.
            const bool owned = UiLoadImage(picture, loadedName, IniReadString(section, "Image"), "simageid");
            if (picture != nullptr) {
                const Rect position = IniReadRect(section, "Position");
                mLevelImages.push_back(
                    {picture, position.mX, position.mY, IniReadInt(section, "Level", 0), owned});
            }
            continue;
        }
        if (type == "Point") {
            const Point value(IniReadInt(section, "X", 0), IniReadInt(section, "Y", 0));
            // GetPoint hands out the clamped copy, while GetPointColor reads the raw value kept
            // next.
            mPoints[name] = Point(UiClampCoordinate(value.mX), UiClampCoordinate(value.mY));
            mPointValues[name] = value;
            continue;
        }
        Widget* control = BuildControl(name, section, type);
        if (control == nullptr) continue;
        // Only the value 1 counts: Visible defaults to shown and Disabled to enabled.
        control->SetVisible(IniReadInt(section, "Visible", 1) == 1);
        control->SetDisabled(IniReadInt(section, "Disabled", 0) == 1);
        // With AddToWidget=0 the control is still built and reachable by name but is not given to
        // the owner.
        const bool add = IniReadInt(section, "AddToWidget", 1) == 1;
        // A list box already got its Position in BuildListBox, together with its scroll bar.
        if (type != "ListBox") control->ResizeRect(IniReadRect(section, "Position"));
        if (mOwner == nullptr) mUnownedWidgets.push_back(control);
        else if (add) mOwner->AddWidget(control);
        mWidgets[name] = control;
        if (type == "ListBox") {
            // The list's scroll bar goes with it, so that it is drawn and
            // freed with the owner's other children.
            ScrollbarWidget* bar = static_cast<ListWidget*>(control)->mScrollbar;
            if (mOwner == nullptr) mUnownedWidgets.push_back(bar);
            else if (add) mOwner->AddWidget(bar);
        }
    }
}

Widget* UiLoader::BuildControl(const std::string& name, const IniSection& section, const std::string& type) {
    UiKind kind;
    // An unknown type yields null, and the constructor then skips the section.
    if (!UiKindByName(type, kind)) return nullptr;
    const int fontId = ResourceIdByName(IniReadString(section, "Font"));
    const int id = IniReadInt(section, "ID", -1);
    const std::string caption = IniReadString(section, "Caption");
    BaseDialogWidget* screen = dynamic_cast<BaseDialogWidget*>(mOwner);
    // A null screen here means the owner is no BaseDialogWidget, and the controls built with it
    // get no screen listener.
    ButtonListener* buttons = mOwner;
    if (kind == UiKind::ListBox) {
        BuildListBox(name, section, id, fontId);
        // The list box is fetched from mWidgets, where BuildListBox put it.
        return mWidgets[name];
    }

    // The named style, or this very section read as an inline style.
    UiDescription inlineStyle;
    const UiDescription* style = nullptr;
    if (section.HasKey("Description")) {
        // An unknown style name leaves style null, so the control keeps its built-in look.
        style = UiStyleRegistry::Global().Find(IniReadString(section, "Description"));
    } else {
        // An inline check box is read as a button: of its own keys only
        // DoFinger counts, and its picture is always the default one.
        inlineStyle.mKind = kind == UiKind::CheckBox ? UiKind::Button : kind;
        UiStyleRegistry::ReadStyle(inlineStyle, section);
        style = &inlineStyle;
    }

    switch (kind) {
        case UiKind::DialogButton: {
            auto* button = new ZURDialogButton(nullptr, id, buttons);
            if (style != nullptr) ApplyDialogButtonStyle(button, *style);
            // Caption is a term key; its text comes from the term table.
            button->mLabel = TermOf(caption);
            return button;
        }
        case UiKind::Button: {
            auto* button = new ZURButtonWidget(id, buttons);
            if (style != nullptr) ApplyButtonStyle(button, *style);
            button->mLabel = TermOf(caption);
            return button;
        }
        case UiKind::CheckBox: {
            auto* box = new ZURCheckbox(nullptr, nullptr, id, screen);
            if (style != nullptr) ApplyCheckBoxStyle(box, *style);
            return box;
        }
        case UiKind::RadioButton: {
            auto* radio = new RadioButton(nullptr, nullptr, id, screen);
            if (style != nullptr) ApplyRadioButtonStyle(radio, *style);
            radio->mLabel = TermOf(caption);
            radio->mDoFinger = IniReadInt(section, "DoFinger", 0) == 1;
            return radio;
        }
        case UiKind::Slider: {
            auto* slider = new ZURSlider(nullptr, nullptr, id, screen);
            if (style != nullptr) ApplySliderStyle(slider, *style);
            return slider;
        }
        case UiKind::Link:
        case UiKind::NumberLabel: {
            // A number label is built as a link subclass and takes the same style keys.
            HyperlinkWidget* link = kind == UiKind::Link ? new HyperlinkWidget(id, buttons)
                                                         : new NumberLabelWidget(id, buttons);
            if (style != nullptr) ApplyLinkStyle(link, *style);
            link->mLabel = TermOf(caption);
            return link;
        }
        case UiKind::Edit: {
            auto* edit = new EditWidget(id, screen);
            if (style != nullptr) ApplyEditStyle(edit, *style);
            return edit;
        }
        // List boxes were handled above; this case only completes the switch.
        case UiKind::ListBox: break;
    }
    return nullptr;
}

void UiLoader::BuildListBox(const std::string& name, const IniSection& section, int id, int fontId) {
    BaseDialogWidget* screen = dynamic_cast<BaseDialogWidget*>(mOwner);
    // FONT_DEFAULT is kept only when the section's font cannot be made.
    auto* list = new ListWidget(id, ResourceFontById(ResourceIdByName("FONT_DEFAULT")), screen);
    list->mDrawOutline = true;
    // The next id, wrapping at the end of int's range as a 32-bit sum does.
    auto* bar = new ScrollbarWidget(int(unsigned(id) + 1u), list);
    list->mScrollbar = bar;
    const Rect position = IniReadRect(section, "Position");
    list->ResizeRect(position);
    // The bar sits against the list's right edge: Position 100,50,200,300 puts it at 300,50, 20
    // wide and 300 high.
    bar->ResizeWithArrows(position.mX + position.mWidth, position.mY, 20, position.mHeight);
    bar->SetHideWhenUnneeded(true);
    // The list does not own its font: the loader keeps the list's copy.
    Font* font = GetFont(fontId, IniReadString(section, "Font"));
    if (font != nullptr) {
        list->mFont = font->Duplicate();
        mListFonts.push_back(list->mFont);
    }
    // A font outside the resource table was made by GetFont just for this call, and only its
    // duplicate is kept.
    if (fontId < 0 || fontId >= kResourceIdCount) delete font;
    const int text = IniReadInt(section, "COLOR_TEXT", 0);
    const int hilite = IniReadInt(section, "COLOR_HILITE", 0);
    const int bkg = IniReadInt(section, "COLOR_BKG", 0);
    // A colour of 0 means the key is unset: text and hilite then default to black, and the
    // background to white.
    list->SetColor(ListWidget::COLOR_TEXT, text != 0 ? Color(text) : Color::Black);
    list->SetColor(ListWidget::COLOR_HILITE, hilite != 0 ? Color(hilite) : Color::Black);
    list->SetColor(ListWidget::COLOR_BKG, bkg != 0 ? Color(bkg) : Color::White);
    mWidgets[name] = list;
}

UiLoader::~UiLoader() {
    // Only file-loaded level pictures are deleted; resource pictures belong to the resource table.
    for (UiLevelImage& li : mLevelImages)
        if (li.mOwned) delete li.mImage;
    // Lists that stay alive (not children of the owner) lose the font and
    // scroll bar this loader made for them.
    if (mOwner != nullptr) {
        // This runs before the owner drops its children, while HasWidget still tells which lists
        // were added.
        for (auto& [name, widget] : mWidgets) {
            auto* list = dynamic_cast<ListWidget*>(widget);
            if (list == nullptr || mOwner->HasWidget(list)) continue;
            // The font pointer is cleared because mListFonts is freed at the end.
            list->mFont = nullptr;
            if (list->mScrollbar != nullptr && !mOwner->HasWidget(list->mScrollbar)) {
                delete list->mScrollbar;
                list->mScrollbar = nullptr;
            }
        }
        mOwner->RemoveAllWidgets(true, false);
    }
    for (Widget* w : mUnownedWidgets) delete w;
    // List fonts go last, after every widget that might still hold one.
    for (Font* f : mListFonts) delete f;
}

Widget* UiLoader::GetWidget(const char* name) {
    if (name == nullptr) return nullptr;
    auto it = mWidgets.find(name);
    // Unknown names and null give null, so callers must check before casting.
    return it == mWidgets.end() ? nullptr : it->second;
}

Point* UiLoader::GetPoint(const char* name) {
    if (name == nullptr) return nullptr;
    auto it = mPoints.find(name);
    return it == mPoints.end() ? nullptr : &it->second;
}

bool UiLoader::GetPointColor(const char* name, Color& color) const {
    if (name == nullptr) return false;
    auto it = mPointValues.find(name);
    if (it == mPointValues.end()) return false;
    // Only X is used, read as the colour value, e.g. X=255 gives Color(255); Y is ignored.
    color = Color(it->second.mX);
    return true;
}

std::string UiLoader::RequireErrorText(const char* name, const char* kindName) const {
    const bool exists = name != nullptr && mWidgets.count(name) != 0;
    // A present section of another kind reads "[Name] is not a Button control", and an absent one
    // reads "[Name] is missing; expected a Button control".
    return StrFormat("UI description \"%s\": section [%s] %s a %s control", mPath.c_str(),
                     name != nullptr ? name : "", exists ? "is not" : "is missing; expected",
                     kindName);
}

void UiLoader::DrawLevelImages(Graphics* g, int level) {
    const bool is3D = GetWidgetHost()->Is3DAccelerated();
    for (const UiLevelImage& li : mLevelImages) {
        if (li.mLevel != level) continue;
        // On 3D hosts the float overload is used; otherwise integer drawing is used. Pictures draw
        // in the order of their sections.
        if (is3D) g->DrawImageF(li.mImage, float(li.mX), float(li.mY));
        else g->DrawImage(li.mImage, li.mX, li.mY);
    }
}

std::string UiLoader::SavePath() const {
    size_t start = 0;
    while (start < mPath.size() && (mPath[start] == '/' || mPath[start] == '\\')) ++start;
    return GetAppDataFolder() + mPath.substr(start);
}

void UiLoader::SavePositions() {
    IniFile_t file;
    // It starts from the shipped description, so other keys and sections are written back
    // unchanged.
    file.Load(mPath, true);
    // An empty or unreadable description writes nothing.
    if (file.sections.empty()) return;
    for (const auto& [name, widget] : mWidgets) {
        // Each named control's current rectangle replaces its Position key; list scroll bars are
        // not named and are not saved.
        file.GetSection(name)->SetValue(
            "Position", StrFormat("%d,%d,%d,%d", widget->mX, widget->mY, widget->mWidth, widget->mHeight));
    }
    const std::string out = SavePath();
    MkDir(GetFileDir(out));
    file.Save(out);
}

Font* UiLoader::GetFont(int fontId, const std::string& fileName) {
    // A resource font is shared and must not be freed. Any other result is a new ImageFont, which
    // the caller deletes.
    if (fontId >= 0 && fontId < kResourceIdCount) return ResourceFontById(fontId);
    return new ImageFont(gAppBase, fileName.empty() ? kFallbackFont : fileName);
}

template <typename SetFont>
void UiLoader::GiveFont(int fontId, SetFont setFont) {
    // With no file name, every style font outside the resource table is the fallback font.
    Font* font = GetFont(fontId, "");
    setFont(font);
    // The handed-over font is deleted right after setFont, unless it came from the table.
    if (fontId < 0 || fontId >= kResourceIdCount) delete font;
}

Image* UiLoader::StyleImage(const std::string& file, const std::string& resourceName) {
    if (file.empty()) return resourceName.empty() ? nullptr : ResourceImage(resourceName);
    if (FileExists(file)) {
        // The shared handle keeps a file picture loaded for as long as the loader lives. Resource
        // pictures are not held.
        mStyleImages.push_back(gAppBase->GetSharedImage(file));
        return mStyleImages.back().GetImage();
    }
    return ResourceImage(file);
}

void UiLoader::ApplyButtonStyle(ButtonWidget* button, const UiDescription& d) {
    button->mNormalRect = d.mNormalRect;
    button->mOverRect = d.mOverRect;
    button->mDownRect = d.mDownRect;
    button->mDisabledRect = d.mDisabledRect;
    // No default resource is given, so a missing state picture stays null unless its file name is
    // a resource name.
    button->mButtonImage = StyleImage(d.mImage, "");
    button->mOverImage = StyleImage(d.mOverImage, "");
    button->mDownImage = StyleImage(d.mDownImage, "");
    button->mDisabledImage = StyleImage(d.mDisabledImage, "");
    button->mDoFinger = d.mDoFinger;
    button->SetColor(ButtonWidget::COLOR_LABEL, Color(d.mLabelColor));
    button->SetColor(ButtonWidget::COLOR_LABEL_HILITE, Color(d.mLabelHiliteColor));
    GiveFont(d.mFontId, [&](Font* font) { button->SetFont(font); });
}

void UiLoader::ApplyDialogButtonStyle(ZURDialogButton* button, const UiDescription& d) {
    // With no Image key, NormalImage becomes the plain button picture.
    if (d.mImage.empty()) {
        UiDescription states = d;
        states.mImage = d.mNormalImage;
        ApplyButtonStyle(button, states);
        return;
    }
    // With Image set, the state pictures are dropped and Image becomes the component picture,
    // while the rects, colours and font still apply.
    UiDescription frameOnly = d;
    frameOnly.mImage.clear();
    frameOnly.mOverImage.clear();
    frameOnly.mDownImage.clear();
    frameOnly.mDisabledImage.clear();
    ApplyButtonStyle(button, frameOnly);
    button->mComponentImage = StyleImage(d.mImage, "");
}

void UiLoader::ApplyRadioButtonStyle(RadioButton* button, const UiDescription& d) {
    // Checked and unchecked share one picture; the rects select the part shown.
    button->mUncheckedImage = button->mCheckedImage = StyleImage(d.mImage, "");
    button->mOverImage = StyleImage(d.mOverImage, "");
    button->mDownImage = StyleImage(d.mDownImage, "");
    button->mDisabledImage = StyleImage(d.mDisabledImage, "");
    button->mUncheckedRect = d.mUncheckedRect;
    button->mCheckedRect = d.mCheckedRect;
    button->mOverRect = d.mOverRect;
    button->mDownRect = d.mDownRect;
    button->mDisabledRect = d.mDisabledRect;
    button->mDoFinger = d.mDoFinger;
    button->SetColor(0, Color(d.mLabelColor));
    button->SetColor(1, Color(d.mLabelHiliteColor));
    GiveFont(d.mFontId, [&](Font* font) { button->SetFont(font); });
}

void UiLoader::ApplyCheckBoxStyle(ZURCheckbox* box, const UiDescription& d) {
    Image* picture = StyleImage(d.mUncheckedImage, "IMAGE_CHECKBOX");
    box->mUncheckedImage = box->mCheckedImage = picture;
    // A checked width of 0 means no rects were given, so the picture is split in halves: 64x32
    // gives 0,0,32,32 unchecked and 32,0,32,32 checked.
    if (d.mCheckedRect.mWidth != 0) {
        box->mUncheckedRect = d.mUncheckedRect;
        box->mCheckedRect = d.mCheckedRect;
    } else if (picture != nullptr) {
        const int w = picture->GetWidth(), h = picture->GetHeight();
        box->mUncheckedRect = Rect(0, 0, w / 2, h);
        box->mCheckedRect = Rect(w / 2, 0, w / 2, h);
    }
    box->mDoFinger = d.mDoFinger;
}

void UiLoader::ApplySliderStyle(ZURSlider* slider, const UiDescription& d) {
    // Without file names, the slider falls back to the resource track and thumb pictures.
    slider->mTrackImage = StyleImage(d.mTrackImage, "IMAGE_SLIDER_TRACK");
    slider->mThumbImage = StyleImage(d.mThumbImage, "IMAGE_SLIDER_THUMB");
    slider->mDoFinger = d.mDoFinger;
}

void UiLoader::ApplyLinkStyle(HyperlinkWidget* link, const UiDescription& d) {
    GiveFont(d.mFontId, [&](Font* font) { link->SetFont(font); });
    link->mColor = Color(d.mColor);
    link->mOverColor = Color(d.mOverColor);
    link->mShadowColor = Color(d.mShadowColor);
    link->mUnderlineSize = d.mUnderLine;
    link->mUnderlineOffset = d.mUnderOffset;
    link->mShadowOffsetX = d.mShadowX;
    link->mShadowOffsetY = d.mShadowY;
    link->mJustify = d.mAlign;
    link->mWordWrap = d.mWrappedDraw;
    link->mDoFinger = d.mDoFinger;
    // Without the finger a link is a plain label: id -1 gets no action.
    if (!d.mDoFinger) link->mId = -1;
}

void UiLoader::ApplyEditStyle(EditWidget* edit, const UiDescription& d) {
    GiveFont(d.mFontId, [&](Font* font) { edit->SetFont(font, nullptr); });
    edit->SetColor(EditWidget::COLOR_TEXT, Color(d.mTextColor));
    edit->SetColor(EditWidget::COLOR_HILITE, Color(d.mHiliteColor));
    edit->SetColor(EditWidget::COLOR_BKG, Color(d.mBkgColor));
    edit->SetColor(EditWidget::COLOR_OUTLINE, Color(d.mOutlineColor));
}

}  // namespace Kavo
