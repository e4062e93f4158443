/*
 * Tests the loader that turns an INI-style screen description into controls, named points and
 * level pictures, on top of the UiTest fixture that loads the sample data, terms and styles. Each
 * test builds a UiLoader from the sample file or from text written by Describe, with the fixture's
 * RecordingScreen as owner, then checks the built widgets through their public fields. Some tests
 * go further: they click through a WidgetManager, draw into a MemoryImage, save positions to a
 * data folder copy, or run in a death test to check exits on missing controls and oversized files.
 */
#include <algorithm>
#include <climits>

#include "../widgets/WidgetTestSupport.h"
#include "UiTestSupport.h"
#include "game/NumberLabelWidget.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "resources/IniFile.h"
#include "widgets/EditWidget.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/StyledWidgets.h"
#include "widgets/WidgetManager.h"

using namespace uitest;

namespace {

// dynamic_cast gives null both when no control has that name and when it is of another kind, so an
// EXPECT_NE on the result checks the name and the class at once.
template <typename T>
T* As(UiLoader& ui, const char* name) {
    return dynamic_cast<T*>(ui.GetWidget(name));
}

// Reads the 32-bit pixel in row-major order with no bounds check, so callers keep x below the
// width and y below the height.
uint32_t Pixel(MemoryImage& image, int x, int y) { return image.GetBits()[y * image.GetWidth() + x]; }

// Opaque drawing may lose a step or two per channel.
bool Near(uint32_t a, uint32_t b, int tolerance = 1) {
    // Unlike the tool test's helper, all four bytes are compared, alpha included: 0xFF144650
    // against 0xFF144751 passes at tolerance 1, but 0xFE144650 against 0xFF144650 with tolerance 0
    // fails.
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 255) - int((b >> shift) & 255);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

}  // namespace

// Members are built in declaration order and destroyed in reverse, so mHost exists before the
// screen and outlives it; mScreen is the owner passed to most loaders, and its mLog records
// button, check and slider reports.
class LoaderTest : public UiTest {
protected:
    widget_test::FakeHost mHost;
    RecordingScreen mScreen;
};

TEST_F(LoaderTest, TheSampleBuildsEveryKind) {
    UiLoader ui("UI\\sample.txt", &mScreen);
    EXPECT_NE(As<ZURButtonWidget>(ui, "Play"), nullptr);
    EXPECT_NE(As<ZURDialogButton>(ui, "Options"), nullptr);
    EXPECT_NE(As<ZURCheckbox>(ui, "Sound"), nullptr);
    EXPECT_NE(As<ZURSlider>(ui, "Volume"), nullptr);
    EXPECT_NE(As<RadioButton>(ui, "Easy"), nullptr);
    EXPECT_NE(As<HyperlinkWidget>(ui, "Web"), nullptr);
    EXPECT_NE(As<NumberLabelWidget>(ui, "Score"), nullptr);
    EXPECT_NE(As<EditWidget>(ui, "Name"), nullptr);
    EXPECT_NE(As<ListWidget>(ui, "List"), nullptr);
    // Lookups are case-sensitive even though section headers that differ only in case merge (see
    // SectionsDifferingInCaseAreOne).
    EXPECT_EQ(ui.GetWidget("play"), nullptr);  // the loader's names are exact
    EXPECT_EQ(ui.GetWidget("_Back"), nullptr);  // pictures and points are no controls
    ASSERT_NE(ui.GetPoint("Centre"), nullptr);
    EXPECT_EQ(ui.GetPoint("Centre")->mX, 320);
    EXPECT_EQ(ui.GetPoint("Centre")->mY, 240);
    EXPECT_EQ(ui.GetPoint("Nowhere"), nullptr);

    // Captions are terms; controls report to the owner's listeners.
    EXPECT_EQ(As<HyperlinkWidget>(ui, "Title")->mLabel, "Quillory widgets");
    EXPECT_EQ(As<HyperlinkWidget>(ui, "Web")->mLabel, "Visit the caf\xe9");
    EXPECT_EQ(As<ZURButtonWidget>(ui, "Play")->mButtonListener, &mScreen);
    EXPECT_EQ(As<ZURCheckbox>(ui, "Sound")->mListener, &mScreen);
    EXPECT_EQ(As<ZURSlider>(ui, "Volume")->mListener, &mScreen);
    EXPECT_EQ(As<EditWidget>(ui, "Name")->mEditListener, &mScreen);
    EXPECT_EQ(As<ListWidget>(ui, "List")->mListListener, &mScreen);
    // The rectangle is the Position key's x, y, width, height taken as they stand.
    EXPECT_EQ(ui.GetWidget("Play")->GetRect(), Rect(40, 70, 120, 40));
    EXPECT_TRUE(mScreen.HasWidget(ui.GetWidget("Play")));

    // Level images in list order with their levels; both loaded from files.
    ASSERT_EQ(ui.mLevelImages.size(), 2u);
    EXPECT_EQ(ui.mLevelImages[0].mLevel, 0);  // "_Back" comes before "Marker"
    EXPECT_EQ(ui.mLevelImages[1].mLevel, 1);
    EXPECT_EQ(ui.mLevelImages[1].mX, 580);
    EXPECT_EQ(ui.mLevelImages[1].mY, 420);
    EXPECT_TRUE(ui.mLevelImages[0].mOwned && ui.mLevelImages[1].mOwned);
}

TEST_F(LoaderTest, StylesDressTheControls) {
    UiLoader ui("UI\\sample.txt", &mScreen);
    auto* play = As<ZURButtonWidget>(ui, "Play");
    ASSERT_NE(play->mButtonImage, nullptr);
    // The style's picture holds the button states side by side; the over state is the second
    // 120-pixel slot, at x 120.
    EXPECT_EQ(play->mButtonImage->GetWidth(), 360);
    EXPECT_EQ(play->mOverRect, Rect(120, 0, 120, 40));
    EXPECT_TRUE(play->mDoFinger);
    EXPECT_EQ(play->GetColor(ButtonWidget::COLOR_LABEL_HILITE), Color(255, 255, 0, 255));
    EXPECT_NE(play->mFont, nullptr);

    auto* box = As<ZURCheckbox>(ui, "Sound");
    ASSERT_NE(box->mUncheckedImage, nullptr);
    EXPECT_EQ(box->mUncheckedImage, box->mCheckedImage);
    // With no CheckedRect, a 24-pixel-high strip is split into two 24-wide halves, unchecked
    // first.
    EXPECT_EQ(box->mUncheckedRect, Rect(0, 0, 24, 24));  // no CheckedRect: the halves
    EXPECT_EQ(box->mCheckedRect, Rect(24, 0, 24, 24));

    auto* slider = As<ZURSlider>(ui, "Volume");
    ASSERT_NE(slider->mTrackImage, nullptr);
    EXPECT_EQ(slider->mThumbImage->GetHeight(), 24);

    // The radio button's own DoFinger wins over its style's.
    EXPECT_TRUE(As<RadioButton>(ui, "Easy")->mDoFinger);
    EXPECT_FALSE(As<RadioButton>(ui, "Hard")->mDoFinger);
    EXPECT_EQ(As<RadioButton>(ui, "Easy")->mCheckedRect, Rect(24, 0, 24, 24));

    // A link with the finger keeps its id; without it the id is -1.
    EXPECT_EQ(As<HyperlinkWidget>(ui, "Web")->mId, 7);
    EXPECT_EQ(As<HyperlinkWidget>(ui, "Title")->mId, -1);
    EXPECT_EQ(As<NumberLabelWidget>(ui, "Score")->mId, -1);
    EXPECT_EQ(As<NumberLabelWidget>(ui, "Score")->mColor, Color(255, 255, 255, 255));
    EXPECT_EQ(As<NumberLabelWidget>(ui, "Score")->mJustify, 2);

    auto* edit = As<EditWidget>(ui, "Name");
    EXPECT_EQ(edit->GetColor(EditWidget::COLOR_HILITE), Color(0x30, 0x60, 0xC0, 255));
    EXPECT_NE(edit->mFont, nullptr);
}

TEST_F(LoaderTest, DialogButtonsWithAndWithoutAFrameImage) {
    // Both sections take only a Description naming a style from the fixture's style file:
    // FrameButton brings one 48-wide frame picture and no state pictures, StateButton the reverse.
    UiLoader ui(Describe("[Framed]\nType=DialogButton\nDescription=FrameButton\n"
                         "[States]\nType=DialogButton\nDescription=StateButton\n"),
                &mScreen);
    auto* framed = As<ZURDialogButton>(ui, "Framed");
    ASSERT_NE(framed->mComponentImage, nullptr);
    EXPECT_EQ(framed->mComponentImage->GetWidth(), 48);
    EXPECT_EQ(framed->mButtonImage, nullptr);
    EXPECT_EQ(framed->mOverImage, nullptr);
    auto* states = As<ZURDialogButton>(ui, "States");
    EXPECT_EQ(states->mComponentImage, nullptr);
    ASSERT_NE(states->mButtonImage, nullptr);
    // One picture file is loaded once and shared by every control that names it.
    EXPECT_EQ(states->mButtonImage, states->mOverImage);
    EXPECT_EQ(states->mNormalRect, Rect(0, 0, 120, 40));
}

// Sections are built and added in the reader's name order ("10" < "_x" <
// "A" < "b"), so the later name lies on top: it is hit and drawn last.
TEST_F(LoaderTest, StackingFollowsNameOrder) {
    std::string text;
    // Written in reverse of the expected order so that file order cannot explain the result. ID is
    // the character code of the name's first letter: 'b' 98, 'A' 65, '_' 95, '1' 49.
    for (const char* name : {"b", "A", "_x", "10"})
        text += std::string("[") + name + "]\nType=Button\nID=" + std::to_string(name[0]) +
                "\nPosition=0,0,50,50\n";
    UiLoader ui(Describe(text), &mScreen);
    std::vector<Widget*> order(mScreen.mWidgets.begin(), mScreen.mWidgets.end());
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], ui.GetWidget("10"));
    EXPECT_EQ(order[1], ui.GetWidget("_x"));
    EXPECT_EQ(order[2], ui.GetWidget("A"));
    EXPECT_EQ(order[3], ui.GetWidget("b"));

    // All four buttons cover 0,0 to 50,50, so a press and release at 10,10 reach only the topmost;
    // the log holding one entry shows that the others saw nothing.
    WidgetManager m(nullptr);
    widget_test::SetUpManager(m);
    mScreen.Resize(0, 0, 100, 100);
    m.AddWidget(&mScreen);
    m.MouseMove(10, 10);
    m.MouseDown(10, 10, 1);
    m.MouseUp(10, 10, 1);
    EXPECT_EQ(mScreen.mLog, (std::vector<std::string>{"button 98"}));  // 'b'
    // Detaches the fixture's screen before the local manager goes out of scope at the end of the
    // test.
    m.RemoveWidget(&mScreen);
}

TEST_F(LoaderTest, SectionsDifferingInCaseAreOne) {
    // The second header "ok" adds ID=6 and Caption to the first; the widget keeps the first
    // header's name, so "ok" finds nothing.
    UiLoader ui(Describe("[Ok]\nType=Button\nID=5\nPosition=1,2,3,4\n[ok]\nID=6\nCaption=Play\n"),
                &mScreen);
    auto* ok = As<ZURButtonWidget>(ui, "Ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->mId, 6);             // the later value
    EXPECT_EQ(ok->mLabel, "Play");     // keys of both headers
    EXPECT_EQ(ok->GetRect(), Rect(1, 2, 3, 4));
    EXPECT_EQ(ui.GetWidget("ok"), nullptr);
    EXPECT_EQ(mScreen.mWidgets.size(), 1u);
}

TEST_F(LoaderTest, IdsVisibilityAndUnknownStyles) {
    // Odd (an unknown Type) and Blank (an empty Type) build nothing, leaving four buttons: Hex,
    // Word, Huge, Styled.
    UiLoader ui(Describe("[Hex]\nType=Button\nID=0x10\n"
                         "[Word]\nType=Button\nID=abc\nVisible=0\nDisabled=1\n"
                         "[Huge]\nType=Button\nID=99999999999\nVisible=2\n"
                         "[Styled]\nType=Button\nDescription=NoSuchStyle\nDoFinger=1\nImage=images\\button.png\n"
                         "[Odd]\nType=Widget\n[Blank]\nType=\n"),
                &mScreen);
    // 0x10 is read as hex, giving 16; the non-number "abc" gives -1, and 99999999999 is clamped to
    // INT_MAX rather than wrapped.
    EXPECT_EQ(As<ButtonWidget>(ui, "Hex")->mId, 16);
    EXPECT_EQ(As<ButtonWidget>(ui, "Word")->mId, -1);
    EXPECT_EQ(As<ButtonWidget>(ui, "Huge")->mId, INT_MAX);
    EXPECT_FALSE(ui.GetWidget("Word")->mVisible);
    EXPECT_TRUE(ui.GetWidget("Word")->mDisabled);
    EXPECT_FALSE(ui.GetWidget("Huge")->mVisible);  // visible only for exactly 1
    EXPECT_TRUE(ui.GetWidget("Hex")->mVisible);
    // A style that is not registered leaves the class defaults: the
    // section's own keys are not read either.
    auto* styled = As<ButtonWidget>(ui, "Styled");
    EXPECT_EQ(styled->mButtonImage, nullptr);
    EXPECT_FALSE(styled->mDoFinger);
    EXPECT_EQ(ui.GetWidget("Odd"), nullptr);
    EXPECT_EQ(ui.GetWidget("Blank"), nullptr);
    EXPECT_EQ(mScreen.mWidgets.size(), 4u);
}

// An inline check box is read as a button: its Image is ignored and the
// default check-box picture is split in halves.
TEST_F(LoaderTest, AnInlineCheckBoxAlwaysShowsTheDefaultPicture) {
    // Every "Game" slot now points at one 30x10 picture, which the inline check box splits into
    // two 15x10 halves.
    TakeGamePictures(30, 10);
    UiLoader ui(Describe("[Box]\nType=CheckBox\nImage=images\\check.png\nCheckedRect=1,1,5,5\nDoFinger=1\n"
                         "[Slide]\nType=Slider\n"),
                &mScreen);
    auto* box = As<ZURCheckbox>(ui, "Box");
    EXPECT_EQ(box->mUncheckedImage, ResourceImageById(ResourceIdByName("IMAGE_CHECKBOX")));
    EXPECT_EQ(box->mUncheckedImage, &mGamePicture);
    EXPECT_EQ(box->mUncheckedRect, Rect(0, 0, 15, 10));
    EXPECT_EQ(box->mCheckedRect, Rect(15, 0, 15, 10));
    EXPECT_TRUE(box->mDoFinger);
    EXPECT_EQ(As<ZURSlider>(ui, "Slide")->mTrackImage, &mGamePicture);
}

TEST_F(LoaderTest, ListBoxPlacementAndColours) {
    // COLOR_BKG=0 still ends as white, while 0xFF000000 gives black, and COLOR_TEXT=0x00FF0000
    // comes out as opaque red: an alpha of 0 in the value ends as 255.
    UiLoader ui(Describe("[Zero]\nType=ListBox\nID=4\nPosition=10,20,100,50\nCOLOR_BKG=0\n"
                         "[Black]\nType=ListBox\nPosition=0,0,10,10\nCOLOR_BKG=0xFF000000\nCOLOR_TEXT=0x00FF0000\n"),
                &mScreen);
    auto* list = As<ListWidget>(ui, "Zero");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetRect(), Rect(10, 20, 100, 50));
    ASSERT_NE(list->mScrollbar, nullptr);
    // The scroll bar sits at the list's right edge, 10 + 100 = 110, is 20 wide, has the list's
    // height 50, and takes the next id, 4 + 1 = 5.
    EXPECT_EQ(list->mScrollbar->GetRect(), Rect(110, 20, 20, 50));
    EXPECT_EQ(list->mScrollbar->mId, 5);
    EXPECT_TRUE(list->mScrollbar->mHideWhenUnneeded);
    EXPECT_TRUE(mScreen.HasWidget(list->mScrollbar));
    EXPECT_TRUE(list->mDrawOutline);
    EXPECT_NE(list->mFont, nullptr);
    EXPECT_EQ(list->GetColor(ListWidget::COLOR_BKG), Color::White);
    EXPECT_EQ(list->GetColor(ListWidget::COLOR_TEXT), Color::Black);
    EXPECT_EQ(list->GetColor(ListWidget::COLOR_HILITE), Color::Black);
    auto* black = As<ListWidget>(ui, "Black");
    EXPECT_EQ(black->GetColor(ListWidget::COLOR_BKG), Color::Black);
    EXPECT_EQ(black->GetColor(ListWidget::COLOR_TEXT), Color(255, 0, 0, 255));
}

// Numbers at the ends of int's range: positions and sizes are held inside
// the coordinate range where they are read, so the loader's and the
// widgets' sums (x + width, centring, offsets) stay inside int; a packed
// colour in a point keeps all its bits.
TEST_F(LoaderTest, NumbersAtTheEndsOfIntStayInsideTheCoordinateRange) {
    // Each coordinate below is at an end of int or beyond it; after reading, all must lie within
    // plus or minus kUiCoordinateLimit.
    UiLoader ui(Describe("[List]\nType=ListBox\nID=2147483647\n"
                         "Position=2147483647,-2147483648,99999999999,2147483647\n"
                         "[Far]\nType=Point\nX=99999999999\nY=-2147483648\n"
                         "[Colour]\nType=Point\nX=0xFF24323F\nY=0\n"
                         "[Label]\nType=Link\nCaption=Title\nPosition=0,0,200,40\nShadowX=2147483647\n"
                         "ShadowY=2147483647\nUnderLine=2147483647\nUnderOffset=2147483647\nAlign=-2147483648\n"
                         "WrappedDraw=1\n"
                         "[Picture]\nType=Image\nImage=IMAGE_CUSTOM_HAND\nPosition=-2147483648,2147483647\n"),
                &mScreen);
    constexpr int kLimit = kUiCoordinateLimit;
    auto* list = As<ListWidget>(ui, "List");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetRect(), Rect(kLimit, -kLimit, kLimit, kLimit));
    ASSERT_NE(list->mScrollbar, nullptr);
    // The scroll bar's x is the clamped x plus the clamped width, kLimit + kLimit, which stays
    // inside int only because both were clamped first.
    EXPECT_EQ(list->mScrollbar->GetRect(), Rect(2 * kLimit, -kLimit, 20, kLimit));
    EXPECT_EQ(list->mScrollbar->mId, INT_MIN);  // the next id, wrapped as a 32-bit sum
    ASSERT_NE(ui.GetPoint("Far"), nullptr);
    EXPECT_EQ(*ui.GetPoint("Far"), Point(kLimit, -kLimit));
    Color colour;
    ASSERT_TRUE(ui.GetPointColor("Colour", colour));
    // X=0xFF24323F read as a colour keeps the top byte, though read as a coordinate it would be
    // clamped.
    EXPECT_EQ(colour, Color(int(0xFF24323Fu)));
    EXPECT_FALSE(ui.GetPointColor("Nowhere", colour));
    auto* label = As<HyperlinkWidget>(ui, "Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->mShadowOffsetX, kLimit);
    EXPECT_EQ(label->mUnderlineSize, kLimit);
    EXPECT_EQ(label->mUnderlineOffset, kLimit);
    ASSERT_EQ(ui.mLevelImages.size(), 1u);
    EXPECT_EQ(ui.mLevelImages[0].mX, -kLimit);
    EXPECT_EQ(ui.mLevelImages[0].mY, kLimit);

    // Drawn, the label makes no sum outside int either.
    MemoryImage image;
    image.Create(200, 40);
    Graphics g(&image);
    label->Draw(&g);
    label->mWordWrap = false;
    label->Draw(&g);
    ui.DrawLevelImages(&g, 0);
}

TEST_F(LoaderTest, PicturesWithoutAnImageAreDropped) {
    // NoFile names no picture and Missing names a file that cannot be read, so both are dropped;
    // only the picture named by a resource id remains, unowned because the resource manager keeps
    // it.
    UiLoader ui(Describe("[NoFile]\nType=Image\nLevel=1\n"
                         "[Missing]\nType=Image\nImage=images\\none.png\n"
                         "[Resource]\nType=Image\nImage=IMAGE_CUSTOM_HAND\nPosition=3,4\nLevel=2\n"),
                &mScreen);
    ASSERT_EQ(ui.mLevelImages.size(), 1u);
    EXPECT_EQ(ui.mLevelImages[0].mImage, ResourceImageById(ResourceIdByName("IMAGE_CUSTOM_HAND")));
    EXPECT_FALSE(ui.mLevelImages[0].mOwned);
    EXPECT_EQ(ui.mLevelImages[0].mX, 3);
    EXPECT_EQ(ui.mLevelImages[0].mLevel, 2);
}

TEST_F(LoaderTest, LevelImagesDrawByLevel) {
    UiLoader ui("UI\\sample.txt", &mScreen);
    MemoryImage image;
    image.Create(640, 480);
    Graphics g(&image);
    ui.DrawLevelImages(&g, 1);
    // After drawing only level 1, the marker at 580,420 is drawn and the level-0 corner is still
    // the image's initial 0.
    EXPECT_TRUE(Near(Pixel(image, 590, 430), 0xFFFF00FFu)) << std::hex << Pixel(image, 590, 430);
    EXPECT_EQ(Pixel(image, 10, 10), 0u);
    // Level 0 drawn second also paints 590,430, so the result depends on which level the caller
    // draws last.
    ui.DrawLevelImages(&g, 0);
    EXPECT_TRUE(Near(Pixel(image, 10, 10), 0xFF144650u)) << std::hex << Pixel(image, 10, 10);
    EXPECT_TRUE(Near(Pixel(image, 590, 430), 0xFF144650u)) << std::hex << Pixel(image, 590, 430);
}

// In 3D mode the pictures are drawn at float coordinates: the same places.
TEST_F(LoaderTest, LevelImagesDrawAlsoIn3DMode) {
    struct Host3D : widget_test::FakeHost {
        bool Is3DAccelerated() override { return true; }
    } host3D;
    UiLoader ui("UI\\sample.txt", &mScreen);
    MemoryImage image;
    image.Create(640, 480);
    Graphics g(&image);
    ui.DrawLevelImages(&g, 1);
    // The checks bracket the level-1 picture placed at 580,420: 581,421 and 605,445 just inside
    // must be magenta within 3 steps per channel; 578,418 and 614,454 just outside must keep their
    // initial 0.
    EXPECT_TRUE(Near(Pixel(image, 581, 421), 0xFFFF00FFu, 3)) << std::hex << Pixel(image, 581, 421);
    EXPECT_TRUE(Near(Pixel(image, 605, 445), 0xFFFF00FFu, 3)) << std::hex << Pixel(image, 605, 445);
    EXPECT_EQ(Pixel(image, 578, 418), 0u);
    EXPECT_EQ(Pixel(image, 614, 454), 0u);
}

TEST_F(LoaderTest, NotAddedControlsSurviveTheLoader) {
    // Held in a unique_ptr so the loader can be destroyed partway through the test, while kept and
    // list are still checked afterwards.
    auto ui = std::make_unique<UiLoader>(
        Describe("[Kept]\nType=Button\nAddToWidget=0\nDescription=BlueButton\n"
                 "[List]\nType=ListBox\nAddToWidget=0\n[Added]\nType=Link\n"),
        &mScreen);
    Widget* kept = ui->GetWidget("Kept");
    auto* list = As<ListWidget>(*ui, "List");
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(mScreen.HasWidget(kept));
    EXPECT_EQ(mScreen.mWidgets.size(), 1u);
    // Whatever the owner holds at the end goes with the loader.
    auto* own = new widget_test::LogWidget("own", nullptr);
    mScreen.AddWidget(own);
    ui.reset();
    EXPECT_TRUE(mScreen.mWidgets.empty());
    EXPECT_EQ(kept->mParent, nullptr);
    EXPECT_EQ(list->mFont, nullptr);       // the loader's font went with it
    EXPECT_EQ(list->mScrollbar, nullptr);
    // With an owner, controls that were never added remain the test's to delete once the loader is
    // gone.
    delete kept;
    delete list;
}

TEST_F(LoaderTest, WithoutAnOwnerControlsHaveNoListener) {
    // With a null owner no control is given a parent or a listener.
    UiLoader ui("UI\\sample.txt", nullptr);
    EXPECT_EQ(As<ZURButtonWidget>(ui, "Play")->mButtonListener, nullptr);
    EXPECT_EQ(As<ZURCheckbox>(ui, "Sound")->mListener, nullptr);
    EXPECT_EQ(As<ListWidget>(ui, "List")->mListListener, nullptr);
    EXPECT_EQ(ui.GetWidget("Play")->mParent, nullptr);
    // Without an owner nobody else holds the controls: the loader frees them
    // all, kept-by-name lists and their scroll bars too (the leak checker
    // of the test build watches).
    UiLoader kept(Describe("[L]\nType=ListBox\nAddToWidget=0\n[B]\nType=Button\nAddToWidget=0\n"), nullptr);
    EXPECT_NE(kept.GetWidget("L"), nullptr);
}

TEST_F(LoaderTest, AMissingFileBuildsNothing) {
    UiLoader ui("UI\\missing.txt", &mScreen);
    EXPECT_TRUE(ui.mWidgets.empty());
    EXPECT_TRUE(mScreen.mWidgets.empty());
    EXPECT_EQ(ui.GetWidget("Play"), nullptr);
    EXPECT_EQ(ui.GetPoint("Centre"), nullptr);
}

TEST_F(LoaderTest, FontsFromResourcesFilesAndTheFallback) {
    // Id 0 names a resource font, so the file name is not read; the returned font stays the
    // resource manager's and is not deleted here.
    Font* resource = UiLoader::GetFont(0, "ignored");
    EXPECT_EQ(resource, ResourceFontById(0));
    ASSERT_NE(resource, nullptr);

    // For id 113 the font comes from the named file or, with an empty name, from the fallback;
    // these are held in unique_ptrs, so the caller owns them.
    std::unique_ptr<Font> fromFile(UiLoader::GetFont(113, "fonts\\_ContinuumBold12"));
    std::unique_ptr<Font> fallback(UiLoader::GetFont(113, ""));
    ASSERT_NE(dynamic_cast<ImageFont*>(fromFile.get()), nullptr);
    ASSERT_NE(dynamic_cast<ImageFont*>(fallback.get()), nullptr);
    EXPECT_GT(fallback->GetHeight(), 0);
    // Equal string widths show that the fallback and the file font lay out text alike.
    EXPECT_EQ(fallback->StringWidth("Quillory"), fromFile->StringWidth("Quillory"));
    std::unique_ptr<Font> missing(UiLoader::GetFont(113, "fonts\\none"));
    EXPECT_NE(missing, nullptr);  // an unreadable file still gives a font object

    // A style without a resource font gives its control the fallback.
    UiLoader ui("UI\\sample.txt", &mScreen);
    EXPECT_EQ(As<HyperlinkWidget>(ui, "Title")->mFont->StringWidth("Quillory"),
              fallback->StringWidth("Quillory"));
}

TEST_F(LoaderTest, SavePositionsWritesACopyInTheDataFolder) {
    // Set before the loader is built so that SavePositions writes under the scratch folder;
    // cleared at the end so later tests use the normal folder.
    SetAppDataFolder(Temp() + "/appdata");
    {
        // The block destroys the loader before the saved copy is read.
        UiLoader ui("UI\\sample.txt", &mScreen);
        ui.GetWidget("Play")->Resize(11, 12, 130, 44);
        ui.SavePositions();
    }
    SetAppDataFolder("");
    IniFile_t saved;
    saved.Load(Temp() + "/appdata/UI/sample.txt", true);
    ASSERT_FALSE(saved.sections.empty());
    std::string position;
    saved.GetSection("Play")->GetString("Position", "", position);
    EXPECT_EQ(position, "11,12,130,44");
    saved.GetSection("List")->GetString("Position", "", position);
    // The sample's List Position is saved without the 20-pixel scroll bar the loader added to its
    // right.
    EXPECT_EQ(position, "360,240,180,100");  // the list without its scroll bar
    for (const char* name : {"Title", "Options", "Sound", "Volume", "Easy", "Hard", "Web", "Score", "Name"})
        EXPECT_TRUE(saved.GetSection(name)->HasKey("Position")) << name;
    EXPECT_FALSE(saved.GetSection("Centre")->HasKey("Position"));
    EXPECT_EQ(saved.GetSection("Title")->comment.find("; The sample screen"), 0u);
    // The data folder's original is untouched.
    IniFile_t original;
    original.Load("UI\\sample.txt", true);
    original.GetSection("Play")->GetString("Position", "", position);
    EXPECT_EQ(position, "40,70,120,40");
}

TEST_F(LoaderTest, SavePositionsAddsAPositionToSectionsWithout) {
    SetAppDataFolder(Temp() + "/appdata");
    const std::string path = Describe("[Bare]\nType=Button\n");
    {
        UiLoader ui(path, &mScreen);
        ui.SavePositions();
    }
    SetAppDataFolder("");
    IniFile_t saved;
    // The description's path is absolute, so dropping its leading slash rebuilds the same path
    // under appdata, where the copy was written.
    saved.Load(Temp() + "/appdata/" + path.substr(1), true);
    std::string position;
    saved.GetSection("Bare")->GetString("Position", "", position);
    // A section without Position gains one for its all-zero rectangle.
    EXPECT_EQ(position, "0,0,0,0");
}

using LoaderDeathTest = LoaderTest;

TEST_F(LoaderDeathTest, RequiredControlsMustExistWithTheirKind) {
    // The threadsafe style re-runs the test binary for each EXPECT_EXIT, so the fixture's setup
    // runs again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UiLoader ui("UI\\sample.txt", &mScreen);
    EXPECT_EQ(ui.RequireWidget<ButtonWidget>("Play", "Button"), ui.GetWidget("Play"));
    EXPECT_EXIT(ui.RequireWidget<ButtonWidget>("Nope", "Button"), ::testing::ExitedWithCode(1),
                "UI description \"UI.sample.txt\": section \\[Nope\\] is missing; expected a Button");
    EXPECT_EXIT(ui.RequireWidget<ListWidget>("Play", "ListBox"), ::testing::ExitedWithCode(1),
                "section \\[Play\\] is not a ListBox");
}

// A description is held to UiLoader::kMaxSections: just at the limit every
// control is built; one section beyond it builds nothing and ends with the
// file and the limit named.
TEST_F(LoaderDeathTest, SectionsAreHeldToTheLimit) {
    // The fast style forks the process directly, without re-running it; this is enough here, since
    // the child only builds a loader and exits.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Points, with a button every 50 sections (a button holds its own fonts).
    auto buttons = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "[B" + std::to_string(100000 + i) + "]\nType=" + (i % 50 == 0 ? "DialogButton" : "Point") +
                    "\nID=1\nCaption=Play\nPosition=1,2,3,4\n";
        return text;
    };
    const std::string atLimit = Describe(buttons(UiLoader::kMaxSections), "atlimit.txt");
    {
        UiLoader ui(atLimit, &mScreen);
        // Each section becomes exactly one control or one point, so the sum equals the section
        // count.
        EXPECT_EQ(ui.mWidgets.size() + ui.mPoints.size(), size_t(UiLoader::kMaxSections));
        EXPECT_NE(As<ZURDialogButton>(ui, "B100950"), nullptr);
    }
    const std::string beyond = Describe(buttons(UiLoader::kMaxSections + 1), "beyond.txt");
    // std::exit(3) runs only if the loader returns, and a code of 3 fails the ExitedWithCode(1)
    // check.
    EXPECT_EXIT(
        {
            RecordingScreen owner;
            UiLoader ui(beyond, &owner);
            std::exit(3);
        },
        ::testing::ExitedWithCode(1),
        "UI description \"" + beyond + "\": 1001 sections, at most 1000");
}
