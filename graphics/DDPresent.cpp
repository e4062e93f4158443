// Presentation of the draw buffer and the software cursor.
#include <algorithm>
#include <cstdint>

#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/Time.h"

namespace Kavo {

namespace {

plat::DDRect ToDD(const Rect& r) { return {r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight}; }

Rect Moved(const Rect& r, const Point& by) { return Rect(r.mX + by.mX, r.mY + by.mY, r.mWidth, r.mHeight); }

bool IsEmpty(const Rect& r) { return r.mWidth <= 0 || r.mHeight <= 0; }

}  // namespace

Point DDInterface::ClientOrigin() const {
    if (!mIsWindowed || !mDD) return Point(0, 0);
    int x, y, w, h;
    if (!mDD->WindowClientRect(mHWnd, x, y, w, h)) return Point(0, 0);
    return Point(x, y);
}

plat::DDResult DDInterface::CursorBlt(plat::Surface* theDest, const plat::DDRect& theDestRect,
                                      plat::Surface* theSrc, const plat::DDRect& theSrcRect) {
    return theDest->Blt(&theDestRect, theSrc, &theSrcRect, plat::BLT_WAIT);
}

// Draws the cursor image centred in a 64 x 64 area whose corner is (x, y) of
// the target, clipped to the target.
void DDInterface::DrawCursorImage(DDImage* theTarget, int theX, int theY) {
    if (mCursorImage == nullptr || theTarget == nullptr) return;
    int x = theX + (mCursorWidth - mCursorImage->GetWidth()) / 2;
    int y = theY + (mCursorHeight - mCursorImage->GetHeight()) / 2;
    Rect aDest = Rect(x, y, mCursorImage->GetWidth(), mCursorImage->GetHeight())
                     .Intersection(Rect(0, 0, theTarget->GetWidth(), theTarget->GetHeight()));
    if (IsEmpty(aDest)) return;
    Rect aSrc(aDest.mX - x, aDest.mY - y, aDest.mWidth, aDest.mHeight);
    theTarget->Blit(mCursorImage, aDest.mX, aDest.mY, aSrc, Color::White, DRAWMODE_NORMAL);
}

bool DDInterface::SetCursorImage(MemoryImage* theImage) {
    std::lock_guard<std::recursive_mutex> aLock(mCritSect);
    if (mCursorImage == theImage) return false;
    mCursorChanges++;
    mCursorImage = theImage;
    return true;
}

void DDInterface::SetCursorPos(int theX, int theY) {
    mCursorChanges++;
    mCursorX = theX;
    mCursorY = theY;
    if (mInRedraw) return;
    std::lock_guard<std::recursive_mutex> aLock(mCritSect);
    if (mHasOldCursorArea) {
        MoveCursor(mPrimarySurface.get(), true, theX, theY);
    } else {
        mCursorDrawnX = theX;
        mCursorDrawnY = theY;
        DrawCursor(mPrimarySurface.get(), true);
    }
}

void DDInterface::DrawCursor(plat::Surface* theSurface, bool screenCoords) {
    std::lock_guard<std::recursive_mutex> aLock(mCritSect);
    if (!mOldCursorArea || mCursorImage == nullptr || !mPrimarySurface || theSurface == nullptr) {
        mHasOldCursorArea = false;
        return;
    }
    const Rect aScreen(0, 0, mPrimarySurface->Width(), mPrimarySurface->Height());
    const Rect aCursor(mCursorDrawnX - mCursorWidth / 2, mCursorDrawnY - mCursorHeight / 2,
                       mCursorWidth, mCursorHeight);
    const Point anOrigin = screenCoords ? ClientOrigin() : Point(0, 0);
    const Rect aCursorOnSurface = Moved(aCursor, anOrigin);
    Rect aVisible = Moved(aCursor.Intersection(mPresentationRect), anOrigin);

    // Save the background.
    auto aSave = [&](const Rect& theVisible) {
        Rect anArea(theVisible.mX - aCursorOnSurface.mX, theVisible.mY - aCursorOnSurface.mY,
                    theVisible.mWidth, theVisible.mHeight);
        return CursorBlt(mOldCursorArea.get(), ToDD(anArea), theSurface, ToDD(theVisible));
    };
    plat::DDResult aResult = aSave(aVisible);
    if (plat::DDFailed(aResult)) {
        aVisible = aVisible.Intersection(aScreen);
        aResult = aSave(aVisible);
    }
    mHasOldCursorArea = !plat::DDFailed(aResult);

    // Draw.
    if (theSurface == mDrawSurface.get() && !mIs3D) {
        DrawCursorImage(mScreenImage, aCursor.mX, aCursor.mY);
        return;
    }
    plat::DDRect aWhole{0, 0, mCursorWidth, mCursorHeight};
    mNewCursorArea->Blt(&aWhole, mOldCursorArea.get(), &aWhole, plat::BLT_WAIT);
    DrawCursorImage(mNewCursorAreaImage, 0, 0);
    Rect anArea(aVisible.mX - aCursorOnSurface.mX, aVisible.mY - aCursorOnSurface.mY,
                aVisible.mWidth, aVisible.mHeight);
    if (!IsEmpty(aVisible))
        CursorBlt(theSurface, ToDD(aVisible), mNewCursorArea.get(), ToDD(anArea));
}

void DDInterface::MoveCursor(plat::Surface* theSurface, bool screenCoords, int theX, int theY) {
    std::lock_guard<std::recursive_mutex> aLock(mCritSect);
    if (mCursorImage == nullptr || !mPrimarySurface || theSurface == nullptr || !mOldCursorArea) {
        mHasOldCursorArea = false;
        return;
    }
    const Rect aScreen(0, 0, mPrimarySurface->Width(), mPrimarySurface->Height());
    const Point anOrigin = screenCoords ? ClientOrigin() : Point(0, 0);
    const Rect anOldRect(mCursorDrawnX - mCursorWidth / 2, mCursorDrawnY - mCursorHeight / 2,
                         mCursorWidth, mCursorHeight);
    const Rect aNewRect(theX - mCursorWidth / 2, theY - mCursorHeight / 2, mCursorWidth,
                        mCursorHeight);
    const Rect anOldOnSurface = Moved(anOldRect, anOrigin), aNewOnSurface = Moved(aNewRect, anOrigin);
    Rect anOldPart = Moved(anOldRect.Intersection(mPresentationRect), anOrigin);
    Rect aNewPart = Moved(aNewRect.Intersection(mPresentationRect), anOrigin);
    auto anAreaRect = [](const Rect& thePart, const Rect& theWhole) {
        return Rect(thePart.mX - theWhole.mX, thePart.mY - theWhole.mY, thePart.mWidth,
                    thePart.mHeight);
    };

    // Background under the new position.
    plat::DDResult aResult = CursorBlt(mNewCursorArea.get(), ToDD(anAreaRect(aNewPart, aNewOnSurface)),
                                       theSurface, ToDD(aNewPart));
    if (plat::DDFailed(aResult)) {
        aNewPart = aNewPart.Intersection(aScreen);
        aResult = CursorBlt(mNewCursorArea.get(), ToDD(anAreaRect(aNewPart, aNewOnSurface)),
                            theSurface, ToDD(aNewPart));
    }

    // Where the two overlap, the true background is in the old area; the
    // old area then gets the cursor at its new place.
    Rect anOverlap = anOldRect.Intersection(aNewRect);
    if (!IsEmpty(anOverlap)) {
        plat::DDRect aFrom = ToDD(anAreaRect(anOverlap, anOldRect));
        plat::DDRect aTo = ToDD(anAreaRect(anOverlap, aNewRect));
        mNewCursorArea->Blt(&aTo, mOldCursorArea.get(), &aFrom, plat::BLT_WAIT);
        DrawCursorImage(mOldCursorAreaImage, aNewRect.mX - anOldRect.mX, aNewRect.mY - anOldRect.mY);
    }

    // Restore the old place.
    anOldPart = anOldPart.Intersection(aScreen);
    if (!IsEmpty(anOldPart))
        CursorBlt(theSurface, ToDD(anOldPart), mOldCursorArea.get(),
                  ToDD(anAreaRect(anOldPart, anOldOnSurface)));

    plat::DDRect aWhole{0, 0, mCursorWidth, mCursorHeight};
    mOldCursorArea->Blt(&aWhole, mNewCursorArea.get(), &aWhole, plat::BLT_WAIT);

    DrawCursorImage(mNewCursorAreaImage, 0, 0);
    if (!IsEmpty(aNewPart))
        CursorBlt(theSurface, ToDD(aNewPart), mNewCursorArea.get(),
                  ToDD(anAreaRect(aNewPart, aNewOnSurface)));
    mCursorDrawnX = theX;
    mCursorDrawnY = theY;
    mHasOldCursorArea = !plat::DDFailed(aResult);
}

void DDInterface::RemoveCursor(plat::Surface* theSurface, bool screenCoords) {
    std::lock_guard<std::recursive_mutex> aLock(mCritSect);
    if (!mHasOldCursorArea || !mPrimarySurface || theSurface == nullptr || !mOldCursorArea) return;
    const Point anOrigin = screenCoords ? ClientOrigin() : Point(0, 0);
    const Rect aCursor(mCursorDrawnX - mCursorWidth / 2, mCursorDrawnY - mCursorHeight / 2,
                       mCursorWidth, mCursorHeight);
    Rect aVisible = aCursor.Intersection(Rect(0, 0, mWidth, mHeight));
    Rect anArea(aVisible.mX - aCursor.mX, aVisible.mY - aCursor.mY, aVisible.mWidth,
                aVisible.mHeight);
    if (!IsEmpty(aVisible))
        CursorBlt(theSurface, ToDD(Moved(aVisible, anOrigin)), mOldCursorArea.get(), ToDD(anArea));
    mHasOldCursorArea = false;
}

// Copies the frame in two halves timed by the beam so that no tear shows.
bool DDInterface::SplitBlit(const plat::DDRect& theDest, plat::DDResult& theResult) {
    const int h = mSettings.mHeight / 2;
    const int aSplit = theDest.mTop + h;
    const int aBottom = theDest.mTop + mHeight;
    const uint32_t aScreenHeight = uint32_t(mDesktopHeight);
    const uint32_t aStart = plat::GetTickCount();
    bool aSeenAbove = false;
    while (uint32_t(plat::GetTickCount() - aStart) < 200) {
        uint32_t aLine = 0;
        plat::DDResult r = mDD->GetScanLine(aLine);
        if (!plat::DDFailed(r)) {
            if (int(aLine) < aSplit) {
                if (aLine < aScreenHeight) aSeenAbove = true;
                continue;
            }
        } else if (r != plat::DDERR_VERTICALBLANKINPROGRESS) {
            return false;  // an unexpected failure
        }
        if (!aSeenAbove) continue;
        mScanLineFailCount = 0;
        plat::DDRect anUpperDest{theDest.mLeft, theDest.mTop, theDest.mRight, aSplit};
        plat::DDRect anUpperSrc{0, 0, mWidth, h};
        mPrimarySurface->Blt(&anUpperDest, mDrawSurface.get(), &anUpperSrc, plat::BLT_WAIT);
        // Wait for the beam to wrap or to pass the bottom; bounded like the
        // first wait so that a frozen beam cannot hang the frame.
        const uint32_t aWaitStart = plat::GetTickCount();
        while (uint32_t(plat::GetTickCount() - aWaitStart) < 200) {
            uint32_t aNow = 0;
            mDD->GetScanLine(aNow);
            if (aNow < aLine || int(aNow) >= aBottom) break;
        }
        plat::DDRect aLowerDest{theDest.mLeft, aSplit, theDest.mRight, theDest.mBottom};
        plat::DDRect aLowerSrc{0, h, mWidth, mHeight};
        theResult = mPrimarySurface->Blt(&aLowerDest, mDrawSurface.get(), &aLowerSrc, plat::BLT_WAIT);
        return true;
    }
    return false;
}

bool DDInterface::PresentFrame(const Rect* theRect) {
    std::lock_guard<std::recursive_mutex> aLock(mCritSect);
    if (!mInitialized) return false;
    mInRedraw = true;

    // A failed 3D call while drawing the frame leaves 3D mode.
    if (mIs3D) {
        if (!gLast3DError.empty()) {
            mInRedraw = false;
            mIs3D = false;
            return false;
        }
        if (mD3DInterface->mSceneBegun) mD3DInterface->FinishScene();
    }

    Rect aSrc, aDest;
    uint32_t aFlags = plat::BLT_WAIT;
    if (theRect == nullptr || mIsWidescreen) {
        aDest = mPresentationRect;
        aSrc = Rect(0, 0, mWidth, mHeight);
    } else {
        aSrc = aDest = *theRect;
    }
    if (mIsWidescreen) aFlags |= plat::BLT_ARITHSTRETCHY;
    aDest = Moved(aDest, ClientOrigin());
    const plat::DDRect aSrcDD = ToDD(aSrc), aDestDD = ToDD(aDest);

    plat::SurfaceDesc aDesc;
    if (!plat::DDFailed(mDrawSurface->Lock(aDesc, plat::LOCK_WAIT | plat::LOCK_READONLY)))
        mDrawSurface->Unlock();

    plat::DDResult aResult = plat::DD_OK;
    const char* aContext;
    // Just the areas that changed (none, when the caller knows nothing did),
    // over the last presentation still there. The cursor drawn into the
    // frame goes where the pointer is now (the cursor thread may have moved
    // it without drawing): its place then and now are areas that changed too.
    const Point anOrigin = ClientOrigin();
    const uint32_t aCursorChanges = mCursorChanges;
    const Point aCursorAt{mCursorX.load(), mCursorY.load()};
    // (A window waiting for the vertical blank copies the whole frame; a
    // flip is the wait in full screen.)
    const bool aJustAreas = theRect == nullptr && !mIsWidescreen && !mVideoOnlyDraw &&
                            (!mIsWindowed || !VSyncWanted()) && mFrontInStep && anOrigin == mFrontOrigin && aCursorChanges == mFrontCursorChanges &&
                            (mChangedAreasKnown || !mChangedAreas.empty());
    std::vector<Rect> anAreas;
    if (aJustAreas) {
        std::vector<Rect> aChanged = mChangedAreas;
        if (mCursorImage != nullptr && aCursorAt != mFrontCursorAt)
            for (const Point& p : std::initializer_list<Point>{mFrontCursorAt, aCursorAt})
                aChanged.push_back(Rect(p.mX - mCursorWidth / 2, p.mY - mCursorHeight / 2, mCursorWidth, mCursorHeight));
        for (const Rect& r : aChanged) {
            const Rect aClipped = r.Intersection(Rect(0, 0, mWidth, mHeight));
            if (!IsEmpty(aClipped)) anAreas.push_back(aClipped);
        }
    }
    mPresentedAreas.clear();
    mPresentedAreasKnown = false;
    mFrontInStep = false;
    // After a presentation that leaves the front buffer holding the frame
    // with the cursor at aCursorAt.
    auto aFrontHoldsThisFrame = [&] {
        mFrontInStep = !plat::DDFailed(aResult) && theRect == nullptr && !mIsWidescreen;
        mFrontOrigin = anOrigin;
        mFrontCursorChanges = aCursorChanges;
        mFrontCursorAt = aCursorAt;
    };
    if (mIsWindowed || mSettings.mSysBoxShown || !mSettings.mSoftwareCursorAllowed) mBackInStep = false;
    if (mIsWindowed) {
        if (mVideoOnlyDraw) {
            if (VSyncWanted()) mDD->WaitForVerticalBlank(0);
            mCursorDrawnX = int(mCursorX);
            mCursorDrawnY = int(mCursorY);
            DrawCursor(mSecondarySurface.get(), false);
            aResult = mPrimarySurface->Blt(&aDestDD, mSecondarySurface.get(), &aSrcDD, aFlags);
        } else {
            mCursorDrawnX = aCursorAt.mX;
            mCursorDrawnY = aCursorAt.mY;
            DrawCursor(mDrawSurface.get(), false);
            bool aDone = false;
            if (VSyncWanted()) {
                if (mScanLineFailCount < 3) {
                    aDone = SplitBlit(aDestDD, aResult);
                    if (!aDone) mScanLineFailCount++;
                }
                if (!aDone) mDD->WaitForVerticalBlank(0);
            }
            if (!aDone && aJustAreas) {
                for (const Rect& r : anAreas) {
                    const plat::DDRect aFrom = ToDD(r), aTo = ToDD(Moved(r, anOrigin));
                    aResult = mPrimarySurface->Blt(&aTo, mDrawSurface.get(), &aFrom, aFlags);
                    if (plat::DDFailed(aResult)) break;
                    mPresentedAreas.push_back(Moved(r, anOrigin));
                }
                mPresentedAreasKnown = true;
            } else if (!aDone) {
                aResult = mPrimarySurface->Blt(&aDestDD, mDrawSurface.get(), &aSrcDD, aFlags);
            }
            // A whole copy, or just the changes over one: the front buffer
            // holds this presentation.
            aFrontHoldsThisFrame();
        }
        if (mHasOldCursorArea) {
            RemoveCursor(mDrawSurface.get(), false);
            mHasOldCursorArea = true;
        }
        aContext = "Redraw Windowed";
    } else if (mSettings.mSysBoxShown || !mSettings.mSoftwareCursorAllowed) {
        aResult = mPrimarySurface->Blt(&aDestDD, mDrawSurface.get(), &aSrcDD, aFlags);
        aContext = "Redraw FullScreen Blt";
    } else if (aJustAreas && anAreas.empty()) {
        // Nothing changed and the cursor is where the front buffer has it:
        // the front buffer holds this presentation already.
        mFrontInStep = true;
        mPresentedAreasKnown = true;
        aContext = "Redraw FullScreen Flip";
    } else {
        // The back buffer holds an older frame: what changed since it was
        // shown goes there (its cursor's place and the new one's too), or
        // the whole frame.
        plat::DDResult aCopied = plat::DD_OK;
        if (!mVideoOnlyDraw && aJustAreas && mBackInStep) {
            std::vector<Rect> aCopy = mBackAreas;
            aCopy.insert(aCopy.end(), anAreas.begin(), anAreas.end());
            if (mCursorImage != nullptr)
                for (const Point& p : std::initializer_list<Point>{mBackCursorAt, aCursorAt})
                    aCopy.push_back(
                        Rect(p.mX - mCursorWidth / 2, p.mY - mCursorHeight / 2, mCursorWidth, mCursorHeight));
            // The two presentations' areas mostly lie over each other: those
            // that overlap enough are copied as one.
            for (size_t i = 0; i < aCopy.size(); i++)
                for (size_t j = i + 1; j < aCopy.size(); j++) {
                    const Rect& a = aCopy[i];
                    const Rect& b = aCopy[j];
                    const Rect u(std::min(a.mX, b.mX), std::min(a.mY, b.mY),
                                 std::max(a.mX + a.mWidth, b.mX + b.mWidth) - std::min(a.mX, b.mX),
                                 std::max(a.mY + a.mHeight, b.mY + b.mHeight) - std::min(a.mY, b.mY));
                    if (int64_t(u.mWidth) * u.mHeight >
                        int64_t(a.mWidth) * a.mHeight + int64_t(b.mWidth) * b.mHeight)
                        continue;
                    aCopy[i] = u;
                    aCopy.erase(aCopy.begin() + std::ptrdiff_t(j));
                    j = i;  // again against the grown one
                }
            for (const Rect& r : aCopy) {
                const Rect aClipped = r.Intersection(Rect(0, 0, mWidth, mHeight));
                if (IsEmpty(aClipped)) continue;
                const plat::DDRect anArea = ToDD(aClipped);
                aCopied = mSecondarySurface->Blt(&anArea, mDrawSurface.get(), &anArea, aFlags);
                if (plat::DDFailed(aCopied)) break;
            }
        } else if (!mVideoOnlyDraw) {
            aCopied = mSecondarySurface->Blt(&aDestDD, mDrawSurface.get(), &aSrcDD, aFlags);
        }
        mCursorDrawnX = aCursorAt.mX;
        mCursorDrawnY = aCursorAt.mY;
        DrawCursor(mSecondarySurface.get(), true);
        aResult = mPrimarySurface->Flip(0);
        aContext = "Redraw FullScreen Flip";
        // The back buffer is now the last presentation's front buffer: in
        // step when that was, and no cursor drew on it since.
        mBackInStep = aJustAreas && !mVideoOnlyDraw && !plat::DDFailed(aCopied) && !plat::DDFailed(aResult) &&
                      mCursorChanges == aCursorChanges;
        mBackAreas = anAreas;
        mBackCursorAt = mFrontCursorAt;
        // The front buffer now holds the frame and the cursor at aCursorAt:
        // over the last presentation, just the areas differ.
        if (!mVideoOnlyDraw && !plat::DDFailed(aCopied)) {
            aFrontHoldsThisFrame();
            if (aJustAreas) {
                mPresentedAreas = anAreas;
                mPresentedAreasKnown = true;
            }
        }
    }
    mInRedraw = false;
    if (plat::DDFailed(aResult)) {
        mFrontInStep = false;
        mBackInStep = false;
        mPresentedAreas.clear();
        mPresentedAreasKnown = false;
    }
    return !CheckDXResult(aResult, aContext);
}

}  // namespace Kavo
