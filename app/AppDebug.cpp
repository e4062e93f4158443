// Developer keys, the frame-rate, pointer and demo-time overlays, screenshots,
// the image dump and the video statistics.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "app/ModVal.h"
#include "app/Perf.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/D3DTester.h"
#include "graphics/Graphics.h"
#include "graphics/ImageTexture.h"
#include "graphics/SysFont.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "platform/WinDefs.h"
#include "resources/ImageLib.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

namespace {
// Key codes compared against DebugKeyDown's argument; the three modifier codes index the widget
// manager's mKeyDown table instead.
constexpr int kVkF2 = 0x71, kVkF3 = 0x72, kVkF8 = 0x77, kVkF10 = 0x79, kVkF11 = 0x7A;
constexpr int kVkShift = 16, kVkCtrl = 17, kVkAlt = 18;
}  // namespace

// Fonts and images of the overlays, made on first use.
struct DebugOverlays {
    // Frames counted since the timer last restarted; DrawFPSOverlay divides this count by the
    // elapsed time and then sets it back to zero.
    int frames = 0;
    int fps = 0;
    // Set by F3 when the overlay turns on, so the next DrawFPSOverlay shows "FPS: 0" at once
    // instead of waiting a full second.
    bool reset = false;
    CounterStopwatch timer;
    std::unique_ptr<SysFont> fpsFont, mouseFont, demoFont;
    // image is shared by the FPS and pointer overlays, and mShowFPSMode picks which one draws into
    // it; demoImage holds only the demo time.
    std::unique_ptr<MemoryImage> image, demoImage;
    // Tick of the last demo-time redraw; while demoDrawn is false, the next DrawDemoTimeOverlay
    // redraws no matter how little time has passed.
    uint32_t lastDemoRefresh = 0;
    bool demoDrawn = false;
};

namespace {

// Makes the font on the first call and returns that same font on every later call; the unique_ptr
// in DebugOverlays owns it.
SysFont* OverlayFont(KavoAppBase* app, std::unique_ptr<SysFont>& font) {
    if (!font) font = std::make_unique<SysFont>(app, "Tahoma", 8, ANSI_CHARSET);
    return font.get();
}

// An opaque 50 x (font height + 4) image for one line of overlay text.
// A memory image: text drawn into it stays in its pixels, which every display
// mode (surface or 3D renderer) can draw.
MemoryImage* OverlayImage(KavoAppBase* app, std::unique_ptr<MemoryImage>& image, Font* font) {
    // The size is fixed when the image is first made, from the font given then; later calls reuse
    // the image as it is. For example, a font height of 13 gives a 50 x 17 image.
    if (!image) {
        image = std::make_unique<MemoryImage>(app);
        image->Create(50, font->GetHeight() + 4);
        image->ForceTransAlpha(false, false);
        image->SetVolatile(true);
        image->PurgeBits();
    }
    return image.get();
}

// Fills the whole image black, then writes white text 2 pixels in from the left at y equal to the
// font's ascent. BitsChanged is called only after all drawing into the pixels is done.
void DrawOverlayText(MemoryImage* image, Font* font, const std::string& text) {
    Graphics g(image);
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, image->GetWidth(), image->GetHeight());
    g.SetFont(font);
    g.SetColor(Color(255, 255, 255));
    g.DrawString(text, 2, font->GetAscent());
    image->BitsChanged();
}

// A copy of the image's pixels for the writers.
std::unique_ptr<ImageLib::Image> PixelsOf(MemoryImage* image) {
    // Returns null for an image without pixel bits or with a side of zero or less. Otherwise it
    // copies w*h pixels, multiplying in size_t so a large image does not overflow int.
    const uint32_t* bits = image->GetBits();
    const int w = image->GetWidth(), h = image->GetHeight();
    if (bits == nullptr || w <= 0 || h <= 0) return nullptr;
    auto out = std::make_unique<ImageLib::Image>();
    out->mWidth = w;
    out->mHeight = h;
    out->mBits = new uint32_t[size_t(w) * size_t(h)];
    std::copy(bits, bits + size_t(w) * size_t(h), out->mBits);
    return out;
}

// Name of a texture format for the dump page; any other format gives an empty string.
const char* TextureFormatName(int format) {
    switch (format) {
        case TEXFMT_A8R8G8B8: return "A8R8G8B8";
        case TEXFMT_A4R4G4B4: return "A4R4G4B4";
        case TEXFMT_R5G6B5: return "R5G6B5";
        case TEXFMT_PALETTE8: return "Palette8";
        default: return "";
    }
}

// The memory of one image by form, in bytes (0: the image has no such form).
struct ImageMemory {
    MemoryImage* image;
    // Each field stays 0 when the image lacks that form, and Total adds up all seven.
    int bits = 0, palette = 0, surface = 0, texture = 0, native = 0, rlAlpha = 0, rlAdditive = 0;
    int Total() const { return bits + palette + surface + texture + native + rlAlpha + rlAdditive; }
};

// Estimates bytes from the pixel count p = width*height. For a 100 x 50 image that has bits and a
// palette, p = 5,000, so bits = 20,000 and palette = 5,000 + 1024 = 6,024. Native alpha counts
// 1024 for a palettized image and 4p otherwise. The texture size is the one the texture reports.
ImageMemory MeasureImage(MemoryImage* image) {
    ImageMemory m{image};
    const int p = image->GetWidth() * image->GetHeight();
    if (image->mBits != nullptr) m.bits = 4 * p;
    // Only a DDImage can have a surface, and it is counted only when its surface pointer is set.
    if (auto* dd = dynamic_cast<DDImage*>(image); dd != nullptr && dd->mSurface) m.surface = 4 * p;
    if (image->mColorTable != nullptr) m.palette = p + 1024;
    if (image->mNativeAlphaData != nullptr) m.native = image->mColorTable != nullptr ? 1024 : 4 * p;
    if (image->mRLAlphaData != nullptr) m.rlAlpha = p;
    if (image->mRLAdditiveData != nullptr) m.rlAdditive = p;
    if (image->mTexture != nullptr) m.texture = image->mTexture->mTexMemSize;
    return m;
}

// Returns a cell holding the label, a line break, and the comma-separated size followed by extra.
// A size of 0 gives an empty cell, so the columns stay aligned.
std::string SizeCell(const char* label, int size, const char* extra = "") {
    if (size == 0) return "<TD>&nbsp;</TD>";
    return std::string("<TD>") + label + "<BR>" + CommaSeparate(size) + extra + "</TD>";
}

// The label appears only when the flag is on; otherwise the cell holds a non-breaking space.
std::string FlagCell(const char* label, bool on) { return std::string("<TD>") + (on ? label : "&nbsp;") + "</TD>"; }

}  // namespace

// Modifier state comes from the widget manager's key table. F8, F10 and F11 return true. Alt+R,
// F2, F3 and every other key return false.
bool KavoAppBase::DebugKeyDown(int key) {
    const bool shift = mWidgetManager->mKeyDown[kVkShift];
    const bool ctrl = mWidgetManager->mKeyDown[kVkCtrl];
    const bool alt = mWidgetManager->mKeyDown[kVkAlt];
    // Alt+R re-reads the mod values. When that fails, every entry in the key table is set to up.
    if (key == 'R' && alt) {
        // No system sound goes with a changed source on this platform.
        if (!ReparseModValues()) std::fill(std::begin(mWidgetManager->mKeyDown), std::end(mWidgetManager->mKeyDown), false);
        return false;
    }
    // F2 toggles the profiler, and the press that ends it shows the results in a message box.
    // Either way, update timing then restarts from the current time.
    if (key == kVkF2) {
        if (ProfilerIsRunning()) {
            ProfilerEnd();
            MsgBox(ProfilerGetResults(), "Perf Results", 0);
        } else {
            ProfilerBegin(false);
        }
        mLastTime = plat::TimeGetTime();
        mUpdateFTimeAcc = 0;
        return false;
    }
    // F3 alone toggles the overlay. Shift+F3 turns it on and steps mShowFPSMode 0 → 1 → 0, and any
    // value of 1 or more goes back to 0. Mode 0 shows FPS; any other mode shows the pointer
    // position (see RefreshOverlays).
    if (key == kVkF3) {
        if (shift) {
            mShowFPS = true;
            mShowFPSMode = mShowFPSMode >= 1 ? 0 : mShowFPSMode + 1;
        } else {
            mShowFPS = !mShowFPS;
        }
        // Every widget is marked dirty so the whole screen is redrawn, which also clears an
        // overlay that was just turned off.
        mWidgetManager->MarkAllDirty();
        if (mShowFPS) {
            if (mOverlays == nullptr) mOverlays = new DebugOverlays;
            mOverlays->timer.Start();
            mOverlays->frames = 0;
            mOverlays->fps = 0;
            mOverlays->reset = true;
        }
        return false;
    }
    // Shift+F8 flips 3D acceleration and reports the resulting mode. mLastStallTime is taken after
    // the message box returns. F8 alone shows the video statistics.
    if (key == kVkF8) {
        if (shift) {
            Set3DAcceleration(!Is3DAccelerated(), true);
            MsgBox(StrFormat("3D-Mode: %s", Is3DAccelerated() ? "ON" : "OFF"), "Mode Switch", 0);
            mLastStallTime = plat::TimeGetTime();
        } else {
            ShowVideoStats();
        }
        return true;
    }
    if (key == kVkF10) {
        if (ctrl) {
            // Switches between 0.25 and 1.0: exactly 0.25 goes to 1.0, and any other value, such
            // as 1.5 after the demo '+' key, goes to 0.25.
            mUpdateMultiplier = mUpdateMultiplier == 0.25 ? 1.0 : 0.25;
        } else if (shift) {
            // Shift+F10 clears step mode and restarts update timing; F10 alone sets mStepMode to
            // 1.
            mStepMode = 0;
            mLastTime = plat::TimeGetTime();
            mUpdateFTimeAcc = 0;
        } else {
            mStepMode = 1;
        }
        return true;
    }
    if (key == kVkF11) {
        // Shift+F11 writes the image dump; F11 alone takes a screenshot.
        if (shift) DumpProgramInfo();
        else TakeScreenshot();
        return true;
    }
    return false;
}

// Counts every call as a frame but rebuilds the text at most once a second, unless reset is set or
// no image exists yet. Example: 61 frames in 1016 ms gives int(61*1000/1016 + 0.5) = int(60.54) =
// 60.
void KavoAppBase::DrawFPSOverlay() {
    if (mOverlays == nullptr) mOverlays = new DebugOverlays;
    DebugOverlays& o = *mOverlays;
    o.frames++;
    const double elapsed = o.timer.GetElapsedMs();
    if (elapsed < 1000 && !o.reset && o.image) return;
    if (o.reset) {
        o.fps = 0;
        o.reset = false;
    } else if (elapsed > 0) {
        o.fps = int(o.frames * 1000 / elapsed + 0.5);
    }
    o.timer.Start();
    o.frames = 0;
    SysFont* font = OverlayFont(this, o.fpsFont);
    DrawOverlayText(OverlayImage(this, o.image, font), font, StrFormat("FPS: %d", o.fps));
}

// Redraws on every call. It has its own font object but draws into the same image as the FPS
// overlay.
void KavoAppBase::DrawMousePosOverlay(int x, int y) {
    if (mOverlays == nullptr) mOverlays = new DebugOverlays;
    SysFont* font = OverlayFont(this, mOverlays->mouseFont);
    DrawOverlayText(OverlayImage(this, mOverlays->image, font), font, StrFormat("%d,%d", x, y));
}

// Redraws once every 1000/mUpdateMultiplier ms of real time: every 500 ms at speed 2, every 2000
// ms at 0.5. A multiplier of zero or less falls back to 1000 ms.
void KavoAppBase::DrawDemoTimeOverlay() {
    if (mOverlays == nullptr) mOverlays = new DebugOverlays;
    DebugOverlays& o = *mOverlays;
    const uint32_t now = plat::GetTickCount();
    const double period = mUpdateMultiplier > 0 ? 1000.0 / mUpdateMultiplier : 1000.0;
    if (o.demoDrawn && plat::TickDiff(now, o.lastDemoRefresh) < int(period)) return;
    o.lastDemoRefresh = now;
    o.demoDrawn = true;
    // Remaining time is the updates left times mFrameTime, clamped at 0 past the end and computed
    // in 64 bits. Example: 5,000 updates at 10 ms gives 50,000 ms, shown as "00:00:50". Hours do
    // not wrap.
    const int64_t ms = int64_t(std::max(mDemoTotalUpdates - mUpdateCount, 0)) * mFrameTime;
    const int secs = int(ms / 1000);
    SysFont* font = OverlayFont(this, o.demoFont);
    DrawOverlayText(OverlayImage(this, o.demoImage, font), font,
                    StrFormat("%02d:%02d:%02d", secs / 3600, (secs / 60) % 60, secs % 60));
}

// Text is refreshed only while the overlay is on; PaintOverlays draws whatever the images hold
// afterwards.
void KavoAppBase::RefreshOverlays() {
    if (!mShowFPS) return;
    if (mShowFPSMode == 0) DrawFPSOverlay();
    else DrawMousePosOverlay(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
    if (mPlayingDemo) DrawDemoTimeOverlay();
}

// Nothing is drawn until a refresh has made the image. The overlay sits 10 pixels in from the
// right and bottom, with the demo time 5 pixels above it. On an 800x600 screen with 50x17 images,
// they land at (740, 573) and (740, 556).
void KavoAppBase::PaintOverlays() {
    if (!mShowFPS || mOverlays == nullptr || !mOverlays->image) return;
    Image* screen = mWidgetManager->mImage;
    if (screen == nullptr) return;
    Graphics g(screen);
    mWidgetManager->mDrawnAlone = nullptr;
    MemoryImage* image = mOverlays->image.get();
    g.DrawImage(image, mWidth - image->GetWidth() - 10, mHeight - image->GetHeight() - 10);
    if (mPlayingDemo && mOverlays->demoImage) {
        MemoryImage* demo = mOverlays->demoImage.get();
        g.DrawImage(demo, mWidth - demo->GetWidth() - 10, mHeight - image->GetHeight() - demo->GetHeight() - 15);
    }
}

// Frees the overlays along with their fonts and images; the next overlay call makes a fresh set.
void KavoAppBase::DeleteDebugOverlays() {
    delete mOverlays;
    mOverlays = nullptr;
}

namespace {

// The number of "image<number>.png" written exactly as "%d" writes an int;
// false for any other name (not ours).
bool ScreenshotNumber(const std::string& name, int& number) {
    // The name must be longer than "image.png". The round trip through "%d" rejects leading zeros:
    // "image007.png" gives false, while "image7.png" gives 7.
    static const std::string kHead = "image", kTail = ".png";
    if (name.size() <= kHead.size() + kTail.size() || name.compare(0, kHead.size(), kHead) != 0 ||
        name.compare(name.size() - kTail.size(), kTail.size(), kTail) != 0)
        return false;
    const std::string digits = name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
    return StringToInt(digits, number) && StrFormat("%d", number) == digits;
}

}  // namespace

// Numbers are taken only from this folder's names that match the pattern. An empty folder gives
// image1.png, and image1 plus image4 give image5.png.
std::string KavoAppBase::NextScreenshotPath(const std::string& folder) {
    int highest = 0;
    std::set<int> taken;
    std::vector<plat::DirEntry> entries;
    plat::ListDir(folder + "*.png", entries);
    for (const plat::DirEntry& e : entries) {
        int n = 0;
        if (!ScreenshotNumber(e.name, n)) continue;
        highest = std::max(highest, n);
        taken.insert(n);
    }
    // After the highest number int holds, the lowest free one: no number
    // past the end of int, no shot written over another.
    int next = 1;
    // Example: with image2147483647.png and image1.png present, the lowest free number is 2,
    // giving image2.png.
    if (highest < INT_MAX) {
        next = highest + 1;
    } else {
        while (taken.count(next) != 0) ++next;
    }
    // The folder must already end in a separator; TakeScreenshot appends "/" before calling.
    return folder + "image" + StrFormat("%d.png", next);
}

namespace {

// The draw surface's pixels, read through a wrapper of its own so that the
// wrapper is not the 3D renderer's target and reads the surface itself.
std::unique_ptr<ImageLib::Image> ReadDrawSurface(DDInterface* display) {
    // Holds the display's lock for the whole read. The surface is moved out of the display,
    // attached to a temporary DDImage, copied, detached before the wrapper goes out of scope, then
    // moved back.
    std::lock_guard<std::recursive_mutex> lock(display->mCritSect);
    std::unique_ptr<ImageLib::Image> pixels;
    std::shared_ptr<plat::Surface> surface = std::move(display->mDrawSurface);
    {
        DDImage shot(display);
        shot.SetSurface(surface);
        pixels = PixelsOf(&shot);
        shot.SetSurface(nullptr);
    }
    // The display gets the same surface back even when PixelsOf returned null.
    display->mDrawSurface = std::move(surface);
    return pixels;
}

}  // namespace

// Does nothing without a display and a draw surface. Writes to <app data
// folder>_screenshots/imageN.png, choosing N before the pixels are read. No file is written when
// nothing could be read.
void KavoAppBase::TakeScreenshot() {
    if (mDDInterface == nullptr || !mDDInterface->mDrawSurface) return;
    std::string folder = GetAppDataFolder() + "_screenshots";
    MkDir(folder);
    folder += "/";
    const std::string file = NextScreenshotPath(folder);
    std::unique_ptr<ImageLib::Image> pixels = ReadDrawSurface(mDDInterface);
    if (!pixels) return;
    ImageLib::WritePngFile(file, *pixels);
    // Update timing restarts from the current time, after the PNG has been written.
    mLastTime = plat::TimeGetTime();
    mUpdateFTimeAcc = 0;
}

// Reads the draw surface when the widget manager draws to the display's screen image, or copies
// the bits when it draws to a memory image. In any other case, or when no pixels were read, it
// returns null. The caller owns the result.
std::unique_ptr<MemoryImage> KavoAppBase::CopyLastFrame() {
    Image* screen = mWidgetManager != nullptr ? mWidgetManager->mImage : nullptr;
    if (screen == nullptr) return nullptr;
    std::unique_ptr<ImageLib::Image> pixels;
    auto* surfaceImage = dynamic_cast<DDImage*>(screen);
    DDInterface* display = surfaceImage != nullptr ? surfaceImage->mDDInterface : nullptr;
    if (display != nullptr && screen == display->GetScreenImage()) {
        // The display's draw surface holds the frame (in 3D mode too).
        if (display->mDrawSurface) pixels = ReadDrawSurface(display);
    } else if (auto* memory = dynamic_cast<MemoryImage*>(screen)) {
        pixels = PixelsOf(memory);
    }
    if (!pixels) return nullptr;
    auto copy = std::make_unique<MemoryImage>(this);
    copy->Create(pixels->mWidth, pixels->mHeight);
    uint32_t* bits = copy->GetBits();
    const size_t count = size_t(pixels->mWidth) * size_t(pixels->mHeight);
    // Sets the alpha byte of every pixel so the copy is opaque whatever the source held:
    // 0x00336699 becomes 0xFF336699.
    for (size_t i = 0; i < count; ++i) bits[i] = pixels->mBits[i] | 0xFF000000u;
    copy->BitsChanged();
    return copy;
}

// Images are measured under mImageLock; sorting and file writing happen after the lock is
// released. The stable sort puts the largest totals first and keeps set order among equal totals.
// Files are numbered by sorted position, so img0000.png and thumb0000.jpg belong to the largest
// image.
std::string KavoAppBase::BuildImageDumpPage(const std::string& folder, const std::string& timeText) {
    std::vector<ImageMemory> images;
    {
        std::lock_guard<std::recursive_mutex> lock(mImageLock);
        for (MemoryImage* image : mMemoryImageSet) images.push_back(MeasureImage(image));
    }
    std::stable_sort(images.begin(), images.end(),
                     [](const ImageMemory& a, const ImageMemory& b) { return a.Total() > b.Total(); });
    int sum = 0;
    for (const ImageMemory& m : images) sum += m.Total();

    std::string page = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + timeText + "</B></FONT><BR>";
    page += "Total Image Allocation: " + CommaSeparate(sum) + " bytes<BR>";
    page += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";
    // Sums each column; its image stays null and its Total is never used.
    ImageMemory totals{nullptr};
    int index = 0;
    for (const ImageMemory& m : images) {
        MemoryImage* image = m.image;
        const std::string imgName = StrFormat("img%04d.png", index);
        const std::string thumbName = StrFormat("thumb%04d.jpg", index);
        ++index;
        page += "<TR>";
        page += "<TD><A HREF=" + imgName + "><IMG SRC=" + thumbName + " WIDTH=64 HEIGHT=64></A></TD>";
        page += "<TD ALIGN=RIGHT>" +
                StrFormat("%d x %d<BR>%s bytes", image->GetWidth(), image->GetHeight(), CommaSeparate(m.Total()).c_str()) +
                "</TD>";
        page += SizeCell("mBits", m.bits);
        page += SizeCell("Palletized", m.palette);
        page += SizeCell("DDSurface", m.surface);
        page += SizeCell("Texture", m.texture,
                         m.texture != 0 ? (std::string(" ") + TextureFormatName(image->mTexture->mFormat)).c_str() : "");
        page += FlagCell("Volatile", image->mIsVolatile);
        page += FlagCell("Forced", image->mForcedMode);
        page += FlagCell("HasAlpha", image->mHasAlpha);
        page += FlagCell("HasTrans", image->mHasTrans);
        page += SizeCell("NativeAlpha", m.native);
        page += SizeCell("RLAlpha", m.rlAlpha);
        page += SizeCell("RLAdditive", m.rlAdditive);
        page += "<TD>" + (image->mFilePath.empty() ? std::string("&nbsp;") : image->mFilePath) + "</TD>";
        page += "</TR>";
        totals.bits += m.bits;
        totals.palette += m.palette;
        totals.surface += m.surface;
        totals.texture += m.texture;
        totals.native += m.native;
        totals.rlAlpha += m.rlAlpha;
        totals.rlAdditive += m.rlAdditive;

        // An image without pixel bits still gets a table row but no PNG or thumbnail file.
        if (std::unique_ptr<ImageLib::Image> pixels = PixelsOf(image)) {
            ImageLib::WritePngFile(folder + imgName, *pixels);
            ImageLib::Image thumb;
            thumb.mWidth = thumb.mHeight = 64;
            thumb.mBits = new uint32_t[64 * 64];
            const int w = pixels->mWidth, h = pixels->mHeight;
            // Nearest-pixel sample at the centre of each of the 64x64 cells, stretched whatever
            // the aspect ratio. For a 200x100 source, thumbnail (0,0) reads source (1,0) and x =
            // 63 reads column int(63.5*200)/64 = 198. Indices stay below w and h because
            // (63.5*w)/64 < w.
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    thumb.mBits[y * 64 + x] =
                        pixels->mBits[int((y + 0.5) * h) / 64 * w + int((x + 0.5) * w) / 64];
            ImageLib::WriteJpegFile(folder + thumbName, thumb);
        }
    }
    // Fourteen cells, matching the data rows: label, total, four sizes, four empty flag cells,
    // three sizes, and an empty path cell.
    page += "<TR><TD>Totals</TD>";
    page += "<TD ALIGN=RIGHT>" + CommaSeparate(sum) + "</TD>";
    for (int v : {totals.bits, totals.palette, totals.surface, totals.texture}) page += "<TD>" + CommaSeparate(v) + "</TD>";
    for (int i = 0; i < 4; ++i) page += "<TD>&nbsp;</TD>";
    for (int v : {totals.native, totals.rlAlpha, totals.rlAdditive}) page += "<TD>" + CommaSeparate(v) + "</TD>";
    page += "<TD>&nbsp;</TD></TR>";
    page += "</TABLE></CENTER></BODY></HTML>";
    return page;
}

// Deletes and recreates <app data folder>_dump, so files from an earlier dump do not remain. The
// time text ends in a newline and becomes the page heading. The display lock is held across the
// whole dump when a display exists; otherwise the unique_lock stays empty. Only a failure to write
// the page is reported.
void KavoAppBase::DumpProgramInfo() {
    const std::string folder = GetAppDataFolder() + "_dump";
    // Emptied without following links, then made once.
    plat::DeleteTree(folder);
    MkDir(folder);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char timeText[32] = {};
    std::strftime(timeText, sizeof timeText, "%a %b %e %H:%M:%S %Y\n", &local);
    std::unique_lock<std::recursive_mutex> display;
    if (mDDInterface != nullptr) display = std::unique_lock<std::recursive_mutex>(mDDInterface->mCritSect);
    const std::string page = BuildImageDumpPage(folder + "/", timeText);
    const std::string file = folder + "/imagelist.html";
    if (!plat::WriteFileAtomic(file, page))
        MsgBox("Unable to write " + file, "Dump Error", plat::MB_OK | plat::MB_ICONERROR);
}

// Support is "Unsupported" without a tester or when it has a failure reason, "Recommended" with
// neither failure nor warning, and "Supported" with a warning only.
std::string KavoAppBase::GetVideoStatsText() {
    const D3DTester* tester = mDDInterface != nullptr ? mDDInterface->mD3DTester : nullptr;
    const char* support = "Unsupported";
    if (tester != nullptr && tester->mFailureReason.empty()) support = tester->mWarning.empty() ? "Recommended" : "Supported";
    std::string s = StrFormat("3D-Mode is %s (3D is %s on this system)\r\n\r\n", Is3DAccelerated() ? "On" : "Off", support);
    int numImages = 0, textureBytes = 0;
    int count[9] = {}, bytes[9] = {};
    {
        std::lock_guard<std::recursive_mutex> lock(mImageLock);
        numImages = int(mMemoryImageSet.size());
        for (MemoryImage* image : mMemoryImageSet) {
            if (image->mTexture == nullptr) continue;
            textureBytes += image->mTexture->mTexMemSize;
            const int f = image->mTexture->mFormat;
            // Formats outside 1..8 count only toward the total texture bytes, not toward any
            // per-format line.
            if (f > 0 && f < 9) {
                count[f]++;
                bytes[f] += image->mTexture->mTexMemSize;
            }
        }
    }
    s += StrFormat("Num Images: %d\r\n", numImages);
    s += StrFormat("Num Sounds: %d\r\n", mSoundManager != nullptr ? mSoundManager->GetNumSounds() : 0);
    uint32_t total = 0, free = 0;
    // Without a DirectDraw object, total and free stay 0, so the line reads 0/0. KB values use
    // integer division: 1,536,000 bytes shows as 1,500.
    if (mDDInterface != nullptr && mDDInterface->mDD) mDDInterface->mDD->GetAvailableVidMem(total, free);
    s += StrFormat("Video Memory: %s/%s KB\r\n", CommaSeparate(int((total - free) / 1024)).c_str(),
                   CommaSeparate(int(total / 1024)).c_str());
    s += StrFormat("Texture Memory: %s KB\r\n", CommaSeparate(textureBytes / 1024).c_str());
    const std::pair<int, const char*> formats[] = {
        {TEXFMT_A8R8G8B8, "A8R8G8B8"}, {TEXFMT_A4R4G4B4, "A4R4G4B4"}, {TEXFMT_R5G6B5, "R5G6B5"}, {TEXFMT_PALETTE8, "Palette8"}};
    for (const auto& [f, name] : formats)
        s += StrFormat("%s: %d - %s KB\r\n", name, count[f], CommaSeparate(bytes[f] / 1024).c_str());
    return s;
}

// mLastStallTime is taken after the message box closes.
void KavoAppBase::ShowVideoStats() {
    MsgBox(GetVideoStatsText(), "Video Stats", 0);
    mLastStallTime = plat::TimeGetTime();
}

}  // namespace Kavo
