#pragma once
// Demo files and their event stream.
//
// A demo file is a little-endian header (magic, version, the run's random
// seed, the application's version text, a marker block, the run's update
// count) followed by a bit stream of events in the bit order of
// Kavo::Buffer. Every event is a timing block (the updates since the previous
// event, 4 bits at a time with filler events for gaps above 15), a header (a
// short-form bit, then a 1-bit short command or a 5-bit long command) and the
// command's payload.
//
// DemoWriter appends events; DemoReader decodes them for playback. Neither
// needs an application or a window: KavoAppBase drives them, and the fuzz
// target drives the reader alone. Every length read from a file is checked
// against the bits that are left before anything is allocated; a stream that
// runs out, or holds another event than the one a synchronous read expects,
// stops the reader with a reason instead of reading past its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Buffer.h"

namespace Kavo {

// A named point of a demo, as an update count.
struct DemoMarker {
    std::string mName;
    int mUpdateCount = 0;
};

// Long-form command codes.
enum DemoCommand : int {
    DEMO_MOUSE_MOVE = 0,      // x: 12 bits, y: 12 bits
    DEMO_ACTIVATE = 1,        // 1 bit: active
    DEMO_SIZE = 2,            // boolean byte: minimised
    DEMO_KEY_DOWN = 3,        // 8 bits: virtual key
    DEMO_KEY_UP = 4,          // 8 bits: virtual key
    DEMO_CHAR = 5,            // 1 bit wide, then 8 (or 16) bits
    DEMO_CLOSE = 6,           // none
    DEMO_MOUSE_ENTER = 7,     // none
    DEMO_MOUSE_LEAVE = 8,     // none
    DEMO_LOADING_DONE = 9,    // none
    DEMO_REGISTRY_READ = 11,  // 1 bit found; type, length N, N bytes
    DEMO_REGISTRY_WRITE = 12, // 1 bit success
    DEMO_REGISTRY_ERASE = 13, // 1 bit success
    DEMO_FILE_EXISTS = 14,    // 1 bit
    DEMO_FILE_READ = 15,      // 1 bit success; length N, N bytes
    DEMO_FILE_WRITE = 16,     // 1 bit success
    DEMO_HTTP_RESULT = 17,    // transfer id, result byte, content string
    DEMO_SYNC_BUFFER = 18,    // length N, N bytes
    DEMO_MOUSE_WHEEL = 21,    // 8 bits signed: notches
    DEMO_SCREEN_MODE = 23,    // boolean byte windowed, refresh-rate byte
    DEMO_FILLER = 31          // none
};

// Short-form command codes (pointer only).
enum DemoShortCommand : int {
    DEMO_SHORT_MOVE = 0,   // dx, dy: 6 bits signed each
    DEMO_SHORT_BUTTON = 1  // 1 bit down, 3 bits signed click code
};

constexpr uint32_t DEMO_FILE_MAGIC = 0x42BEEF78;
constexpr int DEMO_FILE_VERSION = 2;
// Bit positions are 32-bit: larger files are refused.
constexpr long DEMO_FILE_MAX_SIZE = 128L * 1024 * 1024;
// The longest version text a file may name; longer stored lengths are cut.
constexpr int DEMO_MAX_VERSION_TEXT = 255;
// Pointer positions are stored in 12 bits.
constexpr int DEMO_MAX_POINTER = 4095;

// The header fields of a loaded demo file.
struct DemoFileInfo {
    int mVersion = 0;
    uint32_t mSeed = 0;
    std::string mVersionText;
    std::vector<DemoMarker> mMarkers;
    int mTotalUpdates = 0;
};

// Reads a whole demo file from memory. On success the event stream's bytes
// are appended to stream (read position rewound); on failure error holds the
// text shown to the user and false is returned.
bool ParseDemoFile(const uint8_t* bytes, size_t size, const std::string& versionText, DemoFileInfo& info,
                   Buffer& stream, std::string& error);

// The header bytes of a version-2 file up to (not including) the total update
// count: magic, version, seed, the version text (length cut to 16 bits) and
// the marker block with its size.
std::vector<uint8_t> ComposeDemoHeader(uint32_t seed, const std::string& versionText,
                                       const std::vector<DemoMarker>& markers);
// A whole version-2 file.
std::vector<uint8_t> ComposeDemoFile(uint32_t seed, const std::string& versionText,
                                     const std::vector<DemoMarker>& markers, int totalUpdates,
                                     const Buffer& stream);

// Appends events to a stream. The update count of the last event written is
// kept here; every writer takes the current update count.
class DemoWriter {
public:
    explicit DemoWriter(Buffer& stream) : mStream(stream) {}

    // The timing block for an event at updateCount: fillers while more than 15
    // updates remain, then the rest.
    void Timing(int updateCount);
    // Timing block and header of a long-form or short-form event.
    void Long(int updateCount, int command);
    void Short(int updateCount, int shortCommand);

    // A pointer message at (x, y): a move event when the position differs from
    // (lastX, lastY) (short form when both deltas are below 32), which then
    // becomes (x, y). Positions are cut to 0..4095.
    void PointerMove(int updateCount, int& lastX, int& lastY, int x, int y);
    void Button(int updateCount, bool down, int clickCode);
    void Activate(int updateCount, bool active);
    void Size(int updateCount, bool minimised);
    void Key(int updateCount, bool down, int virtualKey);
    void Char(int updateCount, uint8_t c);
    void Wheel(int updateCount, int notches);
    void ScreenMode(int updateCount, bool windowed, int refreshRate);
    // Events with a 1-bit answer: registry write and erase, file exists, file write.
    void Answer(int updateCount, int command, bool value);
    void RegistryRead(int updateCount, bool found, uint32_t type, const uint8_t* bytes, uint32_t length);
    void FileRead(int updateCount, bool ok, const uint8_t* bytes, int length);
    void SyncBuffer(int updateCount, const uint8_t* bytes, int length);
    void HttpResult(int updateCount, int transferId, int result, const std::string& content);

    Buffer& mStream;
    int mLastEventUpdate = 0;
};

// One decoded input event (codes 0 to 9, 21, 23 and the short forms).
struct DemoEvent {
    bool mShortForm = false;
    int mCommand = 0;
    int mX = 0, mY = 0;        // long move: position; short move: deltas
    bool mFlag = false;        // active, minimised, button down, windowed
    int mValue = 0;            // key, character, click code, wheel notches, refresh rate
};

// Decodes a stream for playback. The state is the pending event: its update
// count, whether its header still has to be read, and its form and command.
class DemoReader {
public:
    explicit DemoReader(Buffer& stream) : mStream(stream) {}

    // Back to the start of the stream.
    void Restart();

    // Reads the pending event's timing block and header when they have not
    // been read yet; true when the event is due at updateCount. A timing
    // block or header cut by the end of the stream stops the reader.
    bool ReadEventHeader(int updateCount);
    // No event is left: the read position reached the end of the data, or
    // only the zero bits that fill the last byte remain.
    bool AtEnd() const;
    // The pending (already read) event is one of those read by the call that
    // caused it (registry, files, synced buffers).
    bool PendingIsSynchronous() const;

    // Reads the payload of the pending input event; the next event's header
    // is needed afterwards. False when the payload is cut (the reader stops).
    bool ReadInputEvent(int updateCount, DemoEvent& event);

    // Synchronous reads: the next event must be the named command; its
    // payload is read at once. False when the reader has stopped or stops now
    // (another command, a cut payload, a length beyond the stream).
    bool ReadAnswer(int updateCount, int command, bool& value);
    bool ReadRegistryRead(int updateCount, bool& found, uint32_t& type, std::vector<uint8_t>& bytes);
    bool ReadFileRead(int updateCount, bool& ok, std::vector<uint8_t>& bytes);
    bool ReadSyncBuffer(int updateCount, std::vector<uint8_t>& bytes);
    // The first event of a recording: the screen mode at start-up.
    bool ReadScreenMode(int updateCount, bool& windowed, int& refreshRate);
    // An HTTP transfer's result: taken when an event 17 for this transfer is
    // due now; another transfer's event stays pending. True when taken.
    bool PollHttpResult(int updateCount, int transferId, int& result, std::string& content);

    // Ends playback: the reason is kept as "<what> at update N".
    void Stop(const std::string& what, int updateCount);
    bool IsStopped() const { return mStopped; }
    const std::string& StopReason() const { return mStopReason; }
    int BitsLeft() const;

    Buffer& mStream;
    int mNextEventUpdate = 0;  // update count at which the pending event is due
    bool mHeaderNeeded = true;
    bool mShortForm = false;
    int mCommand = 0;

private:
    bool Take(int bits, uint32_t& value, int updateCount);
    bool BeginSync(int updateCount, int command);
    bool TakeBytes(int count, std::vector<uint8_t>& bytes, int updateCount);

    bool mStopped = false;
    std::string mStopReason;
};

}  // namespace Kavo
