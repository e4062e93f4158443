/*
 * Keeps a catalogue of jewel kinds read from an ini file, and places, fades in, draws and
 * hit-tests the jewels of one level. Load or Parse fills the kinds, one per section. LoadImages
 * then attaches their images; the images it loads from files are owned by the catalogue and freed
 * by Clear. Place picks kinds by name and positions in a shuffled order. Update counts down
 * mStartCountdown, then gives every jewel a random delay and fade speed, and tells the listener
 * once through OnJewelShown. HitTest marks the jewel under a point as found, reports it and fades
 * it out.
 */
#include "board/BoardJewels.h"

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "board/RandomOrder.h"
#include "effects/ParticleNumbers.h"
#include "game/ResourceIds.h"
#include "graphics/DDImage.h"
#include "graphics/MemoryImage.h"
#include "platform/CrtRand.h"
#include "resources/IniFile.h"

namespace Kavo {

namespace {

void ReadKinds(IniFile_t& file, std::vector<JewelKind>& kinds) {
    // One kind per section, in the file's section order. mIndex is its place in mKinds.
    for (const auto& [name, section] : file.sections) {
        JewelKind kind;
        kind.mName = name;
        section.GetString("Image", "", kind.mImageName);
        kind.mIndex = int(kinds.size());
        kinds.push_back(std::move(kind));
    }
}

}  // namespace

JewelCatalogue::~JewelCatalogue() { Clear(); }

void JewelCatalogue::Clear() {
    // Only images the catalogue loaded from files are deleted. Resource images are left alone.
    for (MemoryImage* image : mOwnedImages) delete image;
    mOwnedImages.clear();
    mKinds.clear();
}

void JewelCatalogue::Load(const std::string& path) {
    Clear();
    IniFile_t file;
    file.Load(path, true);
    ReadKinds(file, mKinds);
}

void JewelCatalogue::Parse(const std::string& text) {
    Clear();
    IniFile_t file;
    file.Parse(text.data(), text.size(), true);
    ReadKinds(file, mKinds);
}

void JewelCatalogue::LoadImages() {
    for (JewelKind& kind : mKinds) {
        // Kinds that already have an image, or that name none, are skipped, so calling this again
        // loads only what is missing.
        if (kind.mImage != nullptr || kind.mImageName.empty()) continue;
        const int id = ResourceIdByName(kind.mImageName);
        // Ids below kResourceIdCount are resource images. Other names are loaded as files.
        if (id < kResourceIdCount) {
            kind.mImage = dynamic_cast<MemoryImage*>(ResourceImageById(id));
        } else if (gAppBase != nullptr) {
            kind.mImage = gAppBase->GetImage("images/jewels/" + kind.mImageName, true);
            if (kind.mImage != nullptr) mOwnedImages.push_back(kind.mImage);
        }
    }
}

const JewelKind* JewelCatalogue::FindByName(const std::string& name) const {
    for (const JewelKind& kind : mKinds)
        if (kind.mName == name) return &kind;
    return nullptr;
}

JewelCatalogue& TheJewelCatalogue() {
    static JewelCatalogue catalogue;
    return catalogue;
}

void BoardJewels::Place(int count0, int count1, const std::vector<Point>& positions,
                        const std::vector<std::string>& names) {
    mJewels.clear();
    JewelCatalogue& catalogue = mCatalogue != nullptr ? *mCatalogue : TheJewelCatalogue();
    std::vector<const JewelKind*> kinds;
    for (const std::string& name : names) {
        const JewelKind* kind = catalogue.FindByName(name);
        if (kind == nullptr) {
            OutputDebug("Jewel \"%s\" is not in the jewel catalogue; skipped\r\n", name.c_str());
            continue;
        }
        kinds.push_back(kind);
    }
    // Negative counts count as zero.
    if (count0 < 0) count0 = 0;
    if (count1 < 0) count1 = 0;
    // Without positions or usable kinds, no jewel is placed.
    if (!positions.empty() && !kinds.empty()) {
        std::vector<int> order(positions.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
        RandomOrder(order);
        // Clothes jewels are made first. The shuffle after the loop hides that order.
        const int total = count0 + count1;
        const int kindCount = int(kinds.size());
        for (int i = 0; i < total; ++i) {
            auto jewel = std::make_unique<BoardJewel>();
            jewel->mType = i < count1 ? 1 : 0;
            // CrtRand is scaled to 0..kindCount. With 3 kinds a roll of 16000 gives 1. Only the
            // top roll, 32767, reaches kindCount, and that is folded back to 0.
            int k = int(int64_t(plat::CrtRand()) * kindCount / 32767);
            if (k >= kindCount) k = 0;
            const JewelKind* kind = kinds[size_t(k)];
            jewel->mKind = kind->mIndex;
            MemoryImage* image = kind->mImage;
            jewel->mPicture.SetImage(image);
            // With more jewels than positions, the positions are reused through the modulo.
            const Point& p = positions[size_t(order[size_t(i) % order.size()])];
            const int w = image != nullptr ? image->GetWidth() : 0;
            const int h = image != nullptr ? image->GetHeight() : 0;
            // Points far out at the edges of the int range stay inside it.
            jewel->mX = SaturateToInt(double(p.mX) - double(w) * 0.5);
            jewel->mY = SaturateToInt(double(p.mY) - double(h) * 0.5);
            jewel->mPicture.mX = float(jewel->mX);
            jewel->mPicture.mY = float(jewel->mY);
            jewel->mPicture.mCentred = false;
            mJewels.push_back(std::move(jewel));
        }
        RandomOrder(mJewels);
    }
    // Every jewel starts invisible with step 0, so none fades in until Update gives it a step.
    for (auto& jewel : mJewels) {
        jewel->mPicture.mAlpha = 0;
        jewel->mPicture.mTarget = 255.0f;
        jewel->mPicture.mStep = 0;
    }
    mShown = false;
}

void BoardJewels::Update() {
    if (mStartCountdown > 0) {
        // Delays and speeds are handed out once, on the update that brings the countdown to zero.
        if (--mStartCountdown == 0) {
            for (auto& jewel : mJewels) {
                const int span = mDelayMax - mDelayMin;
                // The delay falls in [mDelayMin, mDelayMax), with a roll equal to the maximum
                // folded to the minimum, and is scaled by 100. With the defaults 0 and 1 it is
                // always 0.
                int d = mDelayMin + int(int64_t(plat::CrtRand()) * span / 32767);
                if (d == mDelayMax) d = mDelayMin;
                jewel->mPicture.mDelay = d * 100;
                // The step is 255 divided by a random 200 to 500, so between about 0.51 and 1.28
                // per update.
                jewel->mPicture.mStep = 255.0f / (float(plat::CrtRand()) * 300.0f / 32767.0f + 200.0f);
            }
        }
    }
    bool reached = false;
    for (auto& jewel : mJewels)
        if (jewel->mPicture.Update()) reached = true;
    // The listener hears this once per Place, on the first update in which any picture's Update
    // returns true.
    if (reached && !mShown) {
        mShown = true;
        if (mListener != nullptr) mListener->OnJewelShown();
    }
}

void BoardJewels::Draw(Graphics* g) {
    for (auto& jewel : mJewels)
        if (jewel->mPicture.mImage != nullptr) jewel->mPicture.Draw(g, 255.0f);
}

bool BoardJewels::HitTest(int x, int y) {
    for (auto& jewel : mJewels) {
        MemoryImage* image = jewel->mPicture.mImage;
        if (jewel->mFound || image == nullptr) continue;
        // The bounds are checked in 64 bits, so mX plus the width cannot overflow.
        if (x < jewel->mX || int64_t(x) >= int64_t(jewel->mX) + image->GetWidth() || y < jewel->mY ||
            int64_t(y) >= int64_t(jewel->mY) + image->GetHeight())
            continue;
        // A jewel still faint (alpha 20 or less) cannot be found.
        if (int(jewel->mPicture.mAlpha) <= 20) continue;
        if (mListener != nullptr) mListener->OnJewelFound(jewel.get());
        jewel->mPicture.mDelay = 0;
        jewel->mPicture.mAlpha = 255.0f;
        jewel->mPicture.mTarget = 0;
        // The found jewel fades from 255 to 0 at 2.55 per update, which takes 100 updates. Only
        // the first jewel hit is taken.
        jewel->mPicture.mStep = -2.55f;
        jewel->mFound = true;
        return true;
    }
    return false;
}

}  // namespace Kavo
