// Demo recording and playback: the application's side. The stream is written
// and decoded by DemoWriter and DemoReader (app/DemoStream.h); here the
// application records its input and outside answers, replays them at the
// same update counts, and handles the playback keys and the demo file.
// Everything here runs on the main thread; calls from other threads reach the
// machine directly and are neither recorded nor replayed.
#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "app/MTRand.h"
#include "graphics/DDInterface.h"
#include "platform/CrtRand.h"
#include "platform/Files.h"
#include "platform/SignalSafeFile.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

using namespace plat;

// True before the primary thread id is set, or on that thread. IsDemoReplaying and IsDemoRecording
// add this check to the mode flag.
bool KavoAppBase::OnDemoThread() const {
    return mPrimaryThreadId == std::thread::id() || std::this_thread::get_id() == mPrimaryThreadId;
}

bool KavoAppBase::IsDemoReplaying() const { return mPlayingDemo && OnDemoThread(); }

bool KavoAppBase::IsDemoRecording() const { return mRecordingDemo && OnDemoThread(); }

// Once the demo window has closed or the reader has stopped, the replay functions return their
// fallback answers without reading the stream.
bool KavoAppBase::DemoAnswersAsClosed() const { return mDemoWindowClosed || mDemoReader.IsStopped(); }

// Prints the stop reason once per load, because LoadDemoFile clears mDemoStopReported. It is
// called after each reader operation that can stop playback.
void KavoAppBase::ReportDemoStop() {
    if (!mDemoReader.IsStopped() || mDemoStopReported) return;
    mDemoStopReported = true;
    std::fprintf(stderr, "Demo playback stopped: %s\n", mDemoReader.StopReason().c_str());
}

// ---- start-up ----

void KavoAppBase::StartDemo() {
    // A demo that fails to load clears mPlayingDemo, shows the error, and exits with code 1.
    // Recording prepares the crash-save data before any input is written. The seed is the one
    // LoadDemoFile took from the file, or mRandSeed when recording; otherwise it is the tick
    // count.
    if (mPlayingDemo) {
        std::string error;
        if (!LoadDemoFile(error)) {
            mPlayingDemo = false;
            Popup(error);
            DoExit(1);
        }
    }
    if (mRecordingDemo) PrepareDemoCrashSave();
    // The C runtime generator deals the boards: a demo needs the same deals.
    plat::CrtSrand(mPlayingDemo || mRecordingDemo ? mRandSeed : plat::GetTickCount());
}

void KavoAppBase::ReadDemoStartupScreenMode() {
    if (!mPlayingDemo) return;
    bool windowed = mIsWindowed;
    int refresh = mRefreshRate;
    // The local copies change only when the reader returns a mode, and a refresh rate of zero or
    // less keeps the current one.
    if (mDemoReader.ReadScreenMode(mUpdateCount, windowed, refresh)) {
        mIsWindowed = windowed;
        if (refresh > 0) mRefreshRate = refresh;  // the timing step divides by it
    }
    ReportDemoStop();
}

void KavoAppBase::RecordScreenMode() {
    // Takes the display's refresh rate even when not recording; the mode is written only while
    // recording on the main thread.
    if (mDDInterface != nullptr) mRefreshRate = static_cast<int>(mDDInterface->mRefreshRate);
    if (IsDemoRecording()) mDemoWriter.ScreenMode(mUpdateCount, mIsWindowed, mRefreshRate);
}

// ---- the stream ----

void KavoAppBase::WriteDemoTiming() { mDemoWriter.Timing(mUpdateCount); }

bool KavoAppBase::ReadDemoEventHeader() {
    const bool due = mDemoReader.ReadEventHeader(mUpdateCount);
    ReportDemoStop();
    return due;
}

void KavoAppBase::RecordDemoEvent(int command) {
    if (IsDemoRecording()) mDemoWriter.Long(mUpdateCount, command);
}

void KavoAppBase::ClampDemoPointer(int& x, int& y) const {
    if (!mRecordingDemo) return;
    // Only while recording: -12 becomes 0, and a value above DEMO_MAX_POINTER becomes
    // DEMO_MAX_POINTER.
    x = std::clamp(x, 0, DEMO_MAX_POINTER);
    y = std::clamp(y, 0, DEMO_MAX_POINTER);
}

void KavoAppBase::RecordDemoInput(const QueuedMessage& m) {
    // Nothing is recorded during shutdown. Each message is stamped with the current update count.
    // Activation counts only for the main window; close counts for the main or invisible window.
    if (!IsDemoRecording() || mShutdown) return;
    const int n = mUpdateCount;
    const uint32_t msg = m.mMessage;
    switch (msg) {
    case WM_ACTIVATEAPP:
        if (m.mHWnd == mHWnd) mDemoWriter.Activate(n, m.mWParam != 0);
        return;
    case WM_SIZE:
        mDemoWriter.Size(n, m.mWParam == SIZE_MINIMIZED);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        mDemoWriter.Key(n, true, static_cast<int>(m.mWParam));
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        mDemoWriter.Key(n, false, static_cast<int>(m.mWParam));
        return;
    case WM_CHAR:
        mDemoWriter.Char(n, static_cast<uint8_t>(m.mWParam));
        return;
    case WM_CLOSE:
        if (m.mHWnd == mHWnd || m.mHWnd == mInvisHWnd) mDemoWriter.Long(n, DEMO_CLOSE);
        return;
    case WM_MOUSEWHEEL:
        // The signed high word divided by WHEEL_DELTA, truncating: -240 gives -2, and 60 gives 0.
        mDemoWriter.Wheel(n, static_cast<int8_t>(HighWordSigned(static_cast<LPARAM>(m.mWParam)) / WHEEL_DELTA));
        return;
    default:
        break;
    }
    // Messages outside the mouse range are dropped. Each mouse message inside it first records a
    // move from the stored last position, then any button.
    if (msg < WM_MOUSEMOVE || msg > WM_MBUTTONUP) return;
    // Positions are kept as the widgets see them, so a replay on another
    // window size or scale clicks the same places.
    int x = LowWordSigned(m.mLParam), y = HighWordSigned(m.mLParam);
    mWidgetManager->RemapMouse(x, y);
    mDemoWriter.PointerMove(n, mLastDemoMouseX, mLastDemoMouseY, x, y);
    switch (msg) {
    // Button codes are 1 for left, -1 for right and 3 for middle, with 2 and -2 for left and right
    // double clicks. A plain move records no button.
    case WM_LBUTTONDOWN: mDemoWriter.Button(n, true, 1); break;
    case WM_LBUTTONDBLCLK: mDemoWriter.Button(n, true, 2); break;
    case WM_RBUTTONDOWN: mDemoWriter.Button(n, true, -1); break;
    case WM_RBUTTONDBLCLK: mDemoWriter.Button(n, true, -2); break;
    case WM_MBUTTONDOWN: mDemoWriter.Button(n, true, 3); break;
    case WM_LBUTTONUP: mDemoWriter.Button(n, false, 1); break;
    case WM_RBUTTONUP: mDemoWriter.Button(n, false, -1); break;
    case WM_MBUTTONUP: mDemoWriter.Button(n, false, 3); break;
    default: break;
    }
}

// Example: screen bounds at (0,0), 800x600, and a presentation rectangle at (100,50), 1600x1200,
// map (400,300) to (900,650). The product is taken in 64 bits. If either rectangle is empty, the
// logical position is used as it is.
void KavoAppBase::ShowDemoPointer() {
    // The cursor thread draws in display pixels: the logical position goes
    // back through the display's presentation rectangle.
    int x = mLastDemoMouseX, y = mLastDemoMouseY;
    if (mDDInterface != nullptr && mScreenBounds.mWidth > 0 && mScreenBounds.mHeight > 0) {
        const Rect& p = mDDInterface->mPresentationRect;
        if (p.mWidth > 0 && p.mHeight > 0) {
            x = p.mX + static_cast<int>(static_cast<int64_t>(x - mScreenBounds.mX) * p.mWidth / mScreenBounds.mWidth);
            y = p.mY + static_cast<int>(static_cast<int64_t>(y - mScreenBounds.mY) * p.mHeight / mScreenBounds.mHeight);
        }
    }
    mPointerX = x;
    mPointerY = y;
}

void KavoAppBase::ReplayDemoEvent(const DemoEvent& e) {
    // In the short form, a move adds a delta to the last position, and a button event acts at that
    // position with mValue as the button code.
    if (e.mShortForm) {
        if (e.mCommand == DEMO_SHORT_MOVE) {
            mLastDemoMouseX += e.mX;
            mLastDemoMouseY += e.mY;
            ShowDemoPointer();
            mWidgetManager->MouseMove(mLastDemoMouseX, mLastDemoMouseY);
        } else if (e.mFlag) {
            mWidgetManager->MouseDown(mLastDemoMouseX, mLastDemoMouseY, e.mValue);
        } else {
            mWidgetManager->MouseUp(mLastDemoMouseX, mLastDemoMouseY, e.mValue);
        }
        return;
    }
    switch (e.mCommand) {
    case DEMO_MOUSE_MOVE:
        mLastDemoMouseX = e.mX;
        mLastDemoMouseY = e.mY;
        ShowDemoPointer();
        mWidgetManager->MouseMove(e.mX, e.mY);
        break;
    // Sets mActive and updates focus, repainting everything on activation when not physically
    // windowed. Losing activation while a URL is opening counts as the opening succeeding.
    case DEMO_ACTIVATE:
        mActive = e.mFlag;
        UpdateFocus();
        if (mActive && !mIsPhysWindowed) mWidgetManager->MarkAllDirty();
        if (mIsOpeningURL && !mActive) URLOpenSucceeded(mOpeningURL);
        break;
    case DEMO_SIZE:
        // Only a real change of the minimized state mutes or unmutes, and not during shutdown;
        // focus is updated in every case.
        if (!mShutdown && e.mFlag != mMinimized) {
            mMinimized = e.mFlag;
            if (e.mFlag) {
                Mute(true);
            } else {
                Unmute(true);
                mWidgetManager->MarkAllDirty();
            }
        }
        UpdateFocus();
        break;
    case DEMO_KEY_DOWN: mWidgetManager->KeyDown(e.mValue); break;
    case DEMO_KEY_UP: mWidgetManager->KeyUp(e.mValue); break;
    case DEMO_CHAR: mWidgetManager->KeyChar(static_cast<char>(e.mValue)); break;
    // After Shutdown, ReplayDemoEvents stops because its loop checks mShutdown.
    case DEMO_CLOSE: Shutdown(); break;
    case DEMO_MOUSE_ENTER:
        mMouseIn = true;
        EnforceCursor();
        break;
    case DEMO_MOUSE_LEAVE:
        mWidgetManager->MouseExit(mLastDemoMouseX, mLastDemoMouseY);
        mMouseIn = false;
        EnforceCursor();
        break;
    // Only marks the event; DemoUpdateAllowed then holds updates until this machine has finished
    // loading.
    case DEMO_LOADING_DONE: mDemoLoadingDone = true; break;
    case DEMO_MOUSE_WHEEL: mWidgetManager->MouseWheel(e.mValue); break;
    case DEMO_SCREEN_MODE:
        mIsWindowed = e.mFlag;
        if (e.mValue > 0) mRefreshRate = e.mValue;
        break;
    default: break;  // fillers and codes that are never written
    }
}

// Returns false when the reader is stopped, or at the end when a new header is needed. A header is
// read only when the reader asks for one.
bool KavoAppBase::ReadPendingDemoEvent() {
    DemoReader& r = mDemoReader;
    if (r.IsStopped()) return false;
    if (r.mHeaderNeeded) {
        if (r.AtEnd()) return false;  // the end of the demo
        ReadDemoEventHeader();
        if (r.IsStopped()) return false;
    }
    // An event that its own call reads (registry, files, synced values,
    // transfers) but no call took in its update: the run went another way.
    if (r.mNextEventUpdate < mUpdateCount) {
        r.Stop("event " + std::to_string(r.mCommand) + " of update " + std::to_string(r.mNextEventUpdate) +
                   " was not asked for",
               mUpdateCount);
        ReportDemoStop();
        return false;
    }
    return true;
}

// Replays input events stamped with the current update count. It stops at a later event, a
// synchronous one, a failed read, or a shutdown.
void KavoAppBase::ReplayDemoEvents() {
    if (!mPlayingDemo || mShutdown) return;
    DemoReader& r = mDemoReader;
    while (!mShutdown && ReadPendingDemoEvent()) {
        // Not due yet, or left pending for the call that reads it.
        if (r.mNextEventUpdate != mUpdateCount || r.PendingIsSynchronous()) break;
        DemoEvent e;
        if (!r.ReadInputEvent(mUpdateCount, e)) break;
        ReplayDemoEvent(e);
    }
    ReportDemoStop();
}

// Lets an update run only after every input event of its count has been replayed. Synchronous
// events do not block, because their own calls read them during the update.
bool KavoAppBase::DemoUpdateAllowed() {
    const DemoReader& r = mDemoReader;
    // At the end of the demo, or when it stopped, the run stops updating.
    if (!ReadPendingDemoEvent()) return false;
    // Events of this update count still to replay.
    if (r.mNextEventUpdate == mUpdateCount && !r.PendingIsSynchronous()) return false;
    // Once the demo has reached its loading-done event, updates wait for this
    // machine's loading; a machine that loads sooner than the recording did
    // runs on until the demo gets there.
    if (!mLoaded && mDemoLoadingDone) {
        // Loading has not finished here yet: this update waits, and HandleLoadingCompleted runs on
        // a later call.
        if (!mLoadingThreadCompleted.load(std::memory_order_acquire)) return false;
        HandleLoadingCompleted();
    }
    return true;
}

void KavoAppBase::HandleLoadingCompleted() {
    mLoaded = true;
    mLoadingThrottle = false;
    // Written before the hook: what the hook reads from outside follows the
    // event, so a replay reaches the event before the hook runs.
    RecordDemoEvent(DEMO_LOADING_DONE);
    LoadingThreadCompleted();
}

// ---- demo-aware answers ----

bool KavoAppBase::ReplayDemoAnswer(int command, bool closedAnswer, bool& answer) {
    if (!IsDemoReplaying()) return false;
    if (DemoAnswersAsClosed() || !mDemoReader.ReadAnswer(mUpdateCount, command, answer)) answer = closedAnswer;
    ReportDemoStop();
    return true;
}

void KavoAppBase::RecordDemoAnswer(int command, bool value) {
    if (IsDemoRecording()) mDemoWriter.Answer(mUpdateCount, command, value);
}

// Recording writes the buffer's bytes unchanged. Replaying replaces them with recorded bytes when
// a record is read and leaves them alone otherwise.
void KavoAppBase::DemoSyncBuffer(Buffer& buffer) {
    if (IsDemoRecording()) {
        mDemoWriter.SyncBuffer(mUpdateCount, buffer.GetBytes(), buffer.GetByteSize());
    } else if (IsDemoReplaying() && !DemoAnswersAsClosed()) {
        std::vector<uint8_t> bytes;
        if (mDemoReader.ReadSyncBuffer(mUpdateCount, bytes)) {
            buffer.Clear();
            buffer.SetData(bytes.data(), static_cast<int>(bytes.size()));
        }
        ReportDemoStop();
    }
}

// A round trip through a Buffer lets recording and replay share one path; value ends as whatever
// the buffer reads back.
void KavoAppBase::DemoSyncBool(bool& value) {
    if (!IsDemoRecording() && !IsDemoReplaying()) return;
    Buffer b;
    b.WriteBoolean(value);
    DemoSyncBuffer(b);
    b.RewindRead();
    value = b.ReadBoolean();
}

void KavoAppBase::DemoSyncString(std::string& value) {
    if (!IsDemoRecording() && !IsDemoReplaying()) return;
    // While recording too the text comes back from the buffer: a long text
    // is cut the same way in the run and in its replay.
    Buffer b;
    b.WriteString(value);
    DemoSyncBuffer(b);
    b.RewindRead();
    value = b.ReadString();
}

// Example: a recorded 12 bytes with room for 8 sets *length to 12, copies nothing, and leaves
// answer false; room for 16 copies all 12 and sets answer true. A null bytes pointer only asks for
// type and size. A value not found leaves the outputs untouched.
bool KavoAppBase::ReplayDemoRegistryRead(uint32_t* type, uint8_t* bytes, uint32_t* length, bool& answer) {
    if (!IsDemoReplaying()) return false;
    answer = false;
    if (DemoAnswersAsClosed()) return true;
    bool found = false;
    uint32_t recordedType = 0;
    std::vector<uint8_t> recorded;
    if (mDemoReader.ReadRegistryRead(mUpdateCount, found, recordedType, recorded) && found) {
        const uint32_t n = static_cast<uint32_t>(recorded.size());
        const uint32_t room = length != nullptr ? *length : 0;
        if (type != nullptr) *type = recordedType;
        if (length != nullptr) *length = n;
        if (bytes == nullptr || n <= room) {
            if (bytes != nullptr && n > 0) std::memcpy(bytes, recorded.data(), n);
            answer = true;
        }
        // A recorded value larger than the caller's buffer: the size needed
        // is reported and nothing is copied, as the live registry answers.
    }
    ReportDemoStop();
    return true;
}

void KavoAppBase::RecordDemoRegistryRead(bool found, uint32_t type, const uint8_t* bytes, uint32_t length) {
    if (!IsDemoRecording()) return;
    // A found value read without a buffer, as a size query, is recorded as that many zero bytes.
    if (found && bytes == nullptr) {
        const std::vector<uint8_t> zeros(length);
        mDemoWriter.RegistryRead(mUpdateCount, found, type, zeros.data(), length);
        return;
    }
    mDemoWriter.RegistryRead(mUpdateCount, found, type, bytes, length);
}

bool KavoAppBase::ReplayDemoFileRead(Buffer& out, bool& answer) {
    if (!IsDemoReplaying()) return false;
    answer = false;
    if (DemoAnswersAsClosed()) return true;
    std::vector<uint8_t> bytes;
    bool ok = false;
    // out is replaced only when the recorded read succeeded.
    if (mDemoReader.ReadFileRead(mUpdateCount, ok, bytes) && ok) {
        out.Clear();
        out.SetData(bytes.data(), static_cast<int>(bytes.size()));
        answer = true;
    }
    ReportDemoStop();
    return true;
}

void KavoAppBase::RecordDemoFileRead(bool ok, const Buffer& data) {
    // A failed read is recorded with length zero.
    if (IsDemoRecording()) mDemoWriter.FileRead(mUpdateCount, ok, data.GetBytes(), ok ? data.GetByteSize() : 0);
}

void KavoAppBase::WriteDemoHttpResult(int transferId, int result, const std::string& content) {
    if (IsDemoRecording()) mDemoWriter.HttpResult(mUpdateCount, transferId, result, content);
}

// Returns whether a recorded result for this transfer was taken at this update; it is always false
// when not replaying or when the demo is closed.
bool KavoAppBase::PollDemoHttpResult(int transferId, int& result, std::string& content) {
    if (!IsDemoReplaying() || DemoAnswersAsClosed()) return false;
    const bool taken = mDemoReader.PollHttpResult(mUpdateCount, transferId, result, content);
    ReportDemoStop();
    return taken;
}

// ---- the file ----

bool KavoAppBase::LoadDemoFile(std::string& error) {
    const std::string invalid = "Invalid demo file.";
    std::FILE* f = plat::OpenFile(mDemoFileName, "rb");
    if (f == nullptr) {
        error = "Demo file not found: " + mDemoFileName;
        return false;
    }
    std::vector<uint8_t> bytes;
    long size = -1;
    // The size comes from seeking to the end. A failed ftell, a size above DEMO_FILE_MAX_SIZE, or
    // a failed rewind makes the file invalid. An empty file skips fread, and ParseDemoFile judges
    // it.
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0 || size > DEMO_FILE_MAX_SIZE || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        error = invalid;
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    const size_t got = size > 0 ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
    std::fclose(f);
    if (got != bytes.size()) {
        error = invalid;
        return false;
    }
    DemoFileInfo info;
    mDemoBuffer.Clear();
    // On a parse failure the buffer is cleared and the seed, markers and reader state are left
    // unchanged.
    if (!ParseDemoFile(bytes.data(), bytes.size(), mProductVersion, info, mDemoBuffer, error)) {
        mDemoBuffer.Clear();
        return false;
    }
    mRandSeed = info.mSeed;
    // Seeds here with the recorded seed; StartDemo later seeds the C runtime generator with the
    // same mRandSeed.
    SeedRand(mRandSeed);
    mDemoMarkers = std::move(info.mMarkers);
    mDemoTotalUpdates = info.mTotalUpdates;
    mDemoReader.Restart();
    mDemoStopReported = false;
    mDemoLoadingDone = false;
    mLastDemoMouseX = mLastDemoMouseY = 0;
    return true;
}

void KavoAppBase::SaveDemoFile() {
    if (!mRecordingDemo) return;
    // Composed from the seed, version, markers, final update count and stream; the directory is
    // made before the atomic write.
    const std::vector<uint8_t> file =
        ComposeDemoFile(mRandSeed, mProductVersion, mDemoMarkers, mUpdateCount, mDemoBuffer);
    MkDir(GetFileDir(mDemoFileName));
    if (!plat::WriteFileAtomic(mDemoFileName, file.data(), file.size()))
        std::fprintf(stderr, "The demo could not be saved to %s\n", mDemoFileName.c_str());
}

void KavoAppBase::PrepareDemoCrashSave() {
    // Does every allocation the crash handler needs ahead of time: the header bytes, the resolved
    // path and the temporary path.
    mDemoCrashHeader = ComposeDemoHeader(mRandSeed, mProductVersion, mDemoMarkers);
    MkDir(GetFileDir(mDemoFileName));
    mDemoCrashPath = plat::ResolvePath(mDemoFileName);
    mDemoCrashTempPath = mDemoCrashPath + ".crashtmp";
}

void KavoAppBase::SaveDemoFileAfterCrash() {
    // Runs in a signal handler: nothing is allocated and no lock is taken.
    // The stream is not grown: its last partial byte, the filler's timing
    // block and the filler are composed in a buffer on the stack.
    if (!mRecordingDemo || mDemoCrashPath.empty()) return;
    // File layout is the header, the update count as 4 little-endian bytes, the whole bytes of the
    // stream, then the bit tail. Example: 43 bits writes 5 whole bytes, and tail[0] takes data[5]
    // with pos = 3.
    const char* path = mDemoCrashPath.c_str();
    const char* temp = mDemoCrashTempPath.c_str();
    plat::SignalSafeFile file;
    if (!file.Create(temp)) return;
    bool ok = file.Write(mDemoCrashHeader.data(), mDemoCrashHeader.size());
    const uint32_t total = static_cast<uint32_t>(mUpdateCount);
    const uint8_t totalBytes[4] = {uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16), uint8_t(total >> 24)};
    ok = ok && file.Write(totalBytes, 4);
    const int bits = mDemoBuffer.GetDataBitSize();
    const uint8_t* data = mDemoBuffer.GetBytes();
    const int whole = bits / 8;
    if (whole > 0 && data != nullptr) ok = ok && file.Write(data, static_cast<size_t>(whole));

    uint8_t tail[512];
    std::memset(tail, 0, sizeof tail);
    int pos = 0;  // bit position in tail
    if (bits % 8 != 0 && data != nullptr) {
        tail[0] = data[whole];
        pos = bits % 8;
    }
    // Writes count bits, lowest first. A full 512-byte tail is written out and filling continues
    // at bit 0.
    const auto put = [&](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (value & (1u << i)) tail[pos / 8] |= uint8_t(1u << (pos % 8));
            ++pos;
            if (pos == static_cast<int>(sizeof tail) * 8) {
                ok = ok && file.Write(tail, sizeof tail);
                std::memset(tail, 0, sizeof tail);
                pos = 0;
            }
        }
    };
    // Covers the updates since the last event with fillers of at most 15 updates each, every
    // filler being a 4-bit step, a 0 bit and the 5-bit code. A gap of 40 gives steps of 15, 15 and
    // 10; a gap of 0 still writes one filler.
    int d = std::max(mUpdateCount - mDemoWriter.mLastEventUpdate, 0);
    do {
        const int step = std::min(d, 15);
        put(static_cast<uint32_t>(step), 4);
        d -= step;
        put(0, 1);
        put(DEMO_FILLER, 5);
    } while (d > 0);
    // Rounded up to whole bytes: pos = 33 writes 5 bytes.
    if (pos > 0) ok = ok && file.Write(tail, static_cast<size_t>((pos + 7) / 8));
    // The temporary file replaces the demo only if every write succeeded. Both demo flags are then
    // cleared, so nothing more is recorded or replayed.
    if (ok) file.Commit(temp, path);
    else file.Abandon(temp);
    mRecordingDemo = false;
    mPlayingDemo = false;
}

// ---- playback controls ----

bool KavoAppBase::DemoPlaybackKey(char c) {
    // mFrameTime is held at least 1 for the division below. toupper lets lowercase letters work
    // too. '+' and '-' scale speed by 1.5 and 2/3, which cancel each other.
    const int frame = std::max(mFrameTime, 1);
    switch (std::toupper(static_cast<unsigned char>(c))) {
    case '+': mUpdateMultiplier *= 1.5; return true;
    case '-': mUpdateMultiplier *= 2.0 / 3.0; return true;
    case '=': mUpdateMultiplier = 1.0; return true;
    case '0': mFastForwardToUpdateNum = mDemoTotalUpdates; return true;
    case '4': case '5': case '6': case '7': case '8': case '9': {
        static const int seconds[] = {120, 90, 60, 30, 10, 5};
        // Jumps to 120, 90, 60, 30, 10 or 5 seconds before the end. Example: with 10 ms frames and
        // 30,000 updates, '6' targets 30,000 - 60*1000/10 = 24,000.
        mFastForwardToUpdateNum = mDemoTotalUpdates - seconds[c - '4'] * 1000 / frame;
        return true;
    }
    case 'N':
        // Steps one update. The step flag skips muting and makes DemoFastForward draw and return
        // right after it.
        mFastForwardToUpdateNum = mUpdateCount + 1;
        mFastForwardStep = true;
        return true;
    case 'M': mFastForwardToMarker = true; return true;
    case 'P':
        // Pausing or resuming restarts update timing from the current time.
        mPaused = !mPaused;
        mUpdateFTimeAcc = 0;
        mLastTime = plat::TimeGetTime();
        return true;
    case 'S': ToggleMute(); return true;
    case 'J': ShowJumpToTimeDialog(); return true;
    case 'L': ShowMarkerListDialog(); return true;
    default: return false;
    }
}

// Returns false when there is nothing to fast forward, after restoring sound if it was muted;
// otherwise it returns true. Sound is muted once on entry, unless this is a single step.
bool KavoAppBase::DemoFastForward(double updatesPerTick) {
    if (!mPlayingDemo) return false;
    if (mUpdateCount < mFastForwardToUpdateNum || mFastForwardToMarker) {
        if (!mFastForwardStep && !mDemoMute) {
            Mute(true);
            mDemoMute = true;
        }
        while (mUpdateCount < mFastForwardToUpdateNum || mFastForwardToMarker) {
            mUpdateFTimeAcc = 0;
            mLastTime = plat::TimeGetTime();
            // The first update of a pass waits for the events of its update
            // count: they are replayed by the next message phase.
            if (!DoUpdateFrames()) return true;
            // Extra updates accumulate fractionally. At 2.5 updates a tick, the first pass adds
            // 1.5, runs one extra update and keeps 0.5; the next pass reaches 2.0 and runs two.
            mPendingUpdatesAcc += updatesPerTick - 1;
            while (mPendingUpdatesAcc >= 1) {
                ReplayDemoEvents();
                if (!DoUpdateFrames()) break;
                mPendingUpdatesAcc -= 1;
            }
            UpdateFramesF(static_cast<float>(updatesPerTick));
            const uint32_t now = plat::TimeGetTime();
            // Draws at most once a second of real time, or right after a single step, then
            // returns.
            if (plat::TickDiff(now, mDemoFastForwardDrawTick) >= 1000 || mFastForwardStep) {
                mFastForwardStep = false;
                mDemoFastForwardDrawTick = now;
                DrawDirty();
                return true;
            }
            if (mShutdown) return true;
        }
    }
    if (mDemoMute) {
        mDemoMute = false;
        // Sounds started during the muted updates are stopped before sound comes back.
        if (mSoundManager != nullptr) mSoundManager->StopAllSounds();
        Unmute(true);
    }
    return false;
}

// Restarts draw and update timing from the current time, so the time the dialog was open is not
// counted.
void KavoAppBase::DemoDialogClosed() {
    mLastDrawTick = plat::TimeGetTime();
    mLastTime = mLastDrawTick;
    mUpdateFTimeAcc = 0;
}

}  // namespace Kavo
