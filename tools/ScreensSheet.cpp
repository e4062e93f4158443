/*
 * Builds the screens sheet in three steps. First, each picture is read as PNG and shrunk into a
 * Thumb. Second, the cell size is set to the largest thumbnail in each direction. Third, the
 * thumbnails are copied into a grid on a freshly filled background, each under a caption drawn
 * with the built-in pixel face. Glyph and Caption serve only that captioning, and BaseName cuts
 * the directory so captions show just the file name. Thumbnails are copied from the top-left of
 * their cell, so smaller pictures leave background to their right and below.
 */
#include "tools/ScreensSheet.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "resources/ImageLib.h"

namespace ScreensSheet {

namespace {

// kCaption is the height reserved above each thumbnail for its 7-pixel-high caption, which starts
// 3 pixels down; kGap separates cells and borders the whole sheet.
constexpr int kColumns = 4, kScale = 4, kGap = 8, kCaption = 14;
// Opaque colours with red, green and blue in bits 16-23, 8-15 and 0-7, the same layout the
// averaging below keeps.
constexpr uint32_t kBack = 0xFF1F3A40, kInk = 0xFFFBF4E2;

// A 5 x 7 pixel face for captions: digits, lower-case letters, '-', '.', '_'.
// Each glyph is seven rows of five bits, the high bit at the left.
const uint8_t* Glyph(char c) {
    static const uint8_t kDigits[10][7] = {
        {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},    {14, 17, 1, 2, 4, 8, 31},
        {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2},   {31, 16, 30, 1, 1, 17, 14},
        {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},     {14, 17, 17, 14, 17, 17, 14},
        {14, 17, 17, 15, 1, 2, 12}};
    static const uint8_t kLetters[26][7] = {
        {0, 0, 14, 1, 15, 17, 15},  {16, 16, 22, 25, 17, 17, 30}, {0, 0, 14, 16, 16, 17, 14},
        {1, 1, 13, 19, 17, 17, 15}, {0, 0, 14, 17, 31, 16, 14},   {6, 9, 8, 28, 8, 8, 8},
        {0, 15, 17, 17, 15, 1, 14}, {16, 16, 22, 25, 17, 17, 17}, {4, 0, 12, 4, 4, 4, 14},
        {2, 0, 6, 2, 2, 18, 12},    {16, 16, 18, 20, 24, 20, 18}, {12, 4, 4, 4, 4, 4, 14},
        {0, 0, 26, 21, 21, 17, 17}, {0, 0, 22, 25, 17, 17, 17},   {0, 0, 14, 17, 17, 17, 14},
        {0, 0, 30, 17, 30, 16, 16}, {0, 0, 13, 19, 15, 1, 1},     {0, 0, 22, 25, 16, 16, 16},
        {0, 0, 14, 16, 14, 1, 30},  {8, 8, 28, 8, 8, 9, 6},       {0, 0, 17, 17, 17, 19, 13},
        {0, 0, 17, 17, 17, 10, 4},  {0, 0, 17, 17, 21, 21, 10},   {0, 0, 17, 10, 4, 10, 17},
        {0, 0, 17, 17, 15, 1, 14},  {0, 0, 31, 2, 4, 8, 31}};
    static const uint8_t kDash[7] = {0, 0, 0, 31, 0, 0, 0};
    static const uint8_t kDot[7] = {0, 0, 0, 0, 0, 12, 12};
    static const uint8_t kUnder[7] = {0, 0, 0, 0, 0, 0, 31};
    // Upper-case letters are folded to lower case before lookup, so "Shot.PNG" is captioned as
    // "shot.png". Any character outside the face gets nullptr and leaves a blank.
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
    if (c == '-') return kDash;
    if (c == '.') return kDot;
    if (c == '_') return kUnder;
    return nullptr;
}

// Every character advances 6 pixels (5 for the glyph, 1 of spacing), even one without a glyph, so
// a 20-character name spans 120 pixels. Text is not cut at the cell width; only pixels outside the
// image are dropped.
void Caption(uint32_t* bits, int width, int height, int x, int y, const std::string& text) {
    for (char c : text) {
        if (const uint8_t* g = Glyph(c))
            for (int r = 0; r < 7; ++r)
                for (int b = 0; b < 5; ++b)
                    if (g[r] & (16 >> b)) {
                        const int px = x + b, py = y + r;
                        if (px >= 0 && px < width && py >= 0 && py < height) bits[size_t(py) * width + px] = kInk;
                    }
        x += 6;
    }
}

std::string BaseName(const std::string& path) {
    // Only '/' is treated as a separator.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool Write(const std::string& out, const std::vector<std::string>& pictures) {
    struct Thumb {
        std::string name;
        int w, h;
        std::vector<uint32_t> bits;
    };
    std::vector<Thumb> thumbs;
    int cellW = 0, cellH = 0;
    for (const std::string& path : pictures) {
        std::unique_ptr<ImageLib::Image> img(ImageLib::ReadPngImage(path));
        // A picture narrower or shorter than one 4-pixel block would give an empty thumbnail, so
        // it is skipped and reported like an unreadable one.
        if (!img || img->mWidth < kScale || img->mHeight < kScale) {
            std::fprintf(stderr, "contactsheet: cannot read %s\n", path.c_str());
            continue;
        }
        // Integer division drops any remainder. Example: a 1026 x 770 picture gives a 256 x 192
        // thumbnail, and its last two columns and rows are never sampled.
        Thumb t{BaseName(path), img->mWidth / kScale, img->mHeight / kScale, {}};
        t.bits.resize(size_t(t.w) * t.h);
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x) {
                uint32_t sum[3] = {0, 0, 0};
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx) {
                        // Each channel is summed over the 16 source pixels, staying below 16 *
                        // 255. Source alpha is ignored, and the result is made opaque below.
                        const uint32_t p = img->mBits[size_t(y * kScale + dy) * img->mWidth + x * kScale + dx];
                        sum[0] += (p >> 16) & 255, sum[1] += (p >> 8) & 255, sum[2] += p & 255;
                    }
                const uint32_t n = kScale * kScale;
                t.bits[size_t(y) * t.w + x] = 0xFF000000u | (sum[0] / n) << 16 | (sum[1] / n) << 8 | sum[2] / n;
            }
        cellW = std::max(cellW, t.w);
        cellH = std::max(cellH, t.h);
        thumbs.push_back(std::move(t));
    }
    if (thumbs.empty()) {
        std::fprintf(stderr, "contactsheet: no picture for the sheet\n");
        return false;
    }
    // Fewer than four pictures narrow the sheet to their count, and rows round up. Example: 5
    // pictures give 4 columns and 2 rows; with cellW 256 the sheet is 8 + 4 * 264 = 1064 pixels
    // wide.
    const int columns = std::min<int>(kColumns, int(thumbs.size()));
    const int rows = int((thumbs.size() + kColumns - 1) / kColumns);
    ImageLib::Image sheet;
    sheet.mWidth = kGap + columns * (cellW + kGap);
    sheet.mHeight = kGap + rows * (cellH + kCaption + kGap);
    sheet.mBits = new uint32_t[size_t(sheet.mWidth) * sheet.mHeight];
    // Every pixel starts as background, so cells without a thumbnail, and the space beside smaller
    // ones, stay kBack.
    std::fill_n(sheet.mBits, size_t(sheet.mWidth) * sheet.mHeight, kBack);
    for (size_t i = 0; i < thumbs.size(); ++i) {
        const Thumb& t = thumbs[i];
        // Cell i sits at column i % 4 and row i / 4. The caption takes the top kCaption pixels of
        // a cell, and the picture is copied starting just below them.
        const int x0 = kGap + int(i % kColumns) * (cellW + kGap);
        const int y0 = kGap + int(i / kColumns) * (cellH + kCaption + kGap);
        Caption(sheet.mBits, sheet.mWidth, sheet.mHeight, x0, y0 + 3, t.name);
        for (int y = 0; y < t.h; ++y)
            std::copy_n(&t.bits[size_t(y) * t.w], t.w, &sheet.mBits[size_t(y0 + kCaption + y) * sheet.mWidth + x0]);
    }
    if (!ImageLib::WritePngFile(out, sheet)) {
        std::fprintf(stderr, "contactsheet: cannot write %s\n", out.c_str());
        return false;
    }
    // On success the written path goes to stdout, the same way contactsheet lists each page it
    // writes.
    std::printf("%s\n", out.c_str());
    return true;
}

}  // namespace ScreensSheet
