// Demo files: header parsing and composing, event writing and decoding.
#include "app/DemoStream.h"

#include <algorithm>
#include <cstring>

namespace Kavo {

namespace {

// Little-endian reads over a byte range that never pass its end.
class ByteCursor {
public:
    // Reads are little-endian, and each reader first checks Left(). A short range makes it return
    // false with the position unmoved, so mPos never passes mSize.
    ByteCursor(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(size) {}
    size_t Left() const { return mSize - mPos; }
    size_t Pos() const { return mPos; }
    bool U16(uint32_t& v) {
        if (Left() < 2) return false;
        v = uint32_t(mBytes[mPos]) | uint32_t(mBytes[mPos + 1]) << 8;
        mPos += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (Left() < 4) return false;
        v = uint32_t(mBytes[mPos]) | uint32_t(mBytes[mPos + 1]) << 8 | uint32_t(mBytes[mPos + 2]) << 16 |
            uint32_t(mBytes[mPos + 3]) << 24;
        mPos += 4;
        return true;
    }
    // Hands back a pointer into the caller's range instead of copying, so it is valid only while
    // those bytes live.
    bool Bytes(size_t n, const uint8_t*& p) {
        if (Left() < n) return false;
        p = mBytes + mPos;
        mPos += n;
        return true;
    }

private:
    const uint8_t* mBytes;
    size_t mSize;
    size_t mPos = 0;
};

// Lowest byte first, the order ByteCursor::U32 reads back: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The marker block: count, then per marker its name and update count. Every
// marker must lie wholly inside the block.
bool ParseMarkers(const uint8_t* bytes, size_t size, std::vector<DemoMarker>& markers) {
    ByteCursor c(bytes, size);
    // A block shorter than the count reads its missing bytes as zero, as the
    // stream does past its end.
    uint32_t count = 0;
    // With fewer than 4 bytes the count is built from the bytes present. The block then passes
    // only when that count is zero or negative: an empty block gives 0 and passes, and the 3 bytes
    // 05 00 00 give 5 and fail.
    if (!c.U32(count)) {
        for (size_t i = 0; i < size; ++i) count |= uint32_t(bytes[i]) << (8 * i);
        return int32_t(count) <= 0;
    }
    // A negative count reads no marker and passes at the final test.
    const int wanted = int32_t(count);
    int read = 0;
    // The loop also ends when the block is used up. Fewer markers than wanted then fails.
    while (read < wanted && c.Left() > 0) {
        uint32_t length = 0;
        if (!c.U16(length)) break;
        // The name length is signed 16-bit. Zero or negative (0xFFFF is -1) gives an empty name
        // and consumes no name bytes.
        const int n = int16_t(uint16_t(length));
        const uint8_t* name = nullptr;
        if (n > 0 && !c.Bytes(size_t(n), name)) break;
        uint32_t update = 0;
        if (!c.U32(update)) break;
        DemoMarker m;
        if (n > 0) m.mName.assign(reinterpret_cast<const char*>(name), size_t(n));
        m.mUpdateCount = int32_t(update);
        markers.push_back(std::move(m));
        ++read;
    }
    // Bytes left after the wanted markers are ignored.
    return read >= wanted;
}

}  // namespace

bool ParseDemoFile(const uint8_t* bytes, size_t size, const std::string& versionText, DemoFileInfo& info,
                   Buffer& stream, std::string& error) {
    const std::string invalid = "Invalid demo file.";
    // Every call starts from defaults. On failure the fields read so far, such as mVersion and
    // mSeed, stay set.
    info = DemoFileInfo();
    if (size > size_t(DEMO_FILE_MAX_SIZE)) {
        error = invalid;
        return false;
    }
    ByteCursor c(bytes, size);
    uint32_t magic = 0, version = 0, seed = 0, nameLength = 0;
    if (!c.U32(magic) || magic != DEMO_FILE_MAGIC) {
        error = invalid;
        return false;
    }
    if (!c.U32(version) || !c.U32(seed) || !c.U16(nameLength)) {
        error = invalid;
        return false;
    }
    info.mVersion = int32_t(version);
    info.mSeed = seed;
    // At most DEMO_MAX_VERSION_TEXT bytes are consumed as the text. A stored length of 300
    // consumes 255.
    const size_t n = std::min<size_t>(nameLength, DEMO_MAX_VERSION_TEXT);
    const uint8_t* name = nullptr;
    if (!c.Bytes(n, name)) {
        error = invalid;
        return false;
    }
    info.mVersionText.assign(reinterpret_cast<const char*>(name), n);
    // The comparison is exact, and the error names the file's own text.
    if (info.mVersionText != versionText) {
        error = "This demo file appears to be for '" + info.mVersionText + "'";
        return false;
    }
    // Files of version 1 or lower have no marker block and go straight to the total update count.
    if (info.mVersion >= 2) {
        uint32_t blockSize = 0;
        if (!c.U32(blockSize)) {
            error = invalid;
            return false;
        }
        // The block must leave room for the total update count and the stream.
        const int64_t s = int32_t(blockSize);
        const uint8_t* block = nullptr;
        if (s < 0 || size_t(s) >= c.Left() || !c.Bytes(size_t(s), block) ||
            !ParseMarkers(block, size_t(s), info.mMarkers)) {
            error = invalid;
            return false;
        }
    }
    uint32_t total = 0;
    // A file must hold the total and at least one stream byte, so a file ending right after the
    // count is refused.
    if (!c.U32(total) || c.Left() == 0) {
        error = invalid;
        return false;
    }
    info.mTotalUpdates = int32_t(total);
    const uint8_t* rest = nullptr;
    const size_t restSize = c.Left();
    // This cannot fail: restSize is exactly what is left.
    c.Bytes(restSize, rest);
    stream.WriteBytes(rest, int(restSize));
    // Playback of the appended stream starts from its first bit.
    stream.RewindRead();
    return true;
}

std::vector<uint8_t> ComposeDemoHeader(uint32_t seed, const std::string& versionText,
                                       const std::vector<DemoMarker>& markers) {
    std::vector<uint8_t> out;
    PutU32(out, DEMO_FILE_MAGIC);
    // The header always claims DEMO_FILE_VERSION, so the marker block is always written.
    PutU32(out, DEMO_FILE_VERSION);
    PutU32(out, seed);
    const size_t n = std::min<size_t>(versionText.size(), 0xFFFF);
    out.push_back(uint8_t(n));
    out.push_back(uint8_t(n >> 8));
    out.insert(out.end(), versionText.begin(), versionText.begin() + long(n));
    // The block is built in its own Buffer so its byte size is known and can be written before it.
    Buffer block;
    block.WriteLong(int(markers.size()));
    for (const DemoMarker& m : markers) {
        block.WriteString(m.mName);
        block.WriteLong(m.mUpdateCount);
    }
    PutU32(out, uint32_t(block.GetByteSize()));
    // An empty Buffer may have no bytes pointer, so the copy is skipped then.
    if (block.GetBytes() != nullptr) out.insert(out.end(), block.GetBytes(), block.GetBytes() + block.GetByteSize());
    return out;
}

std::vector<uint8_t> ComposeDemoFile(uint32_t seed, const std::string& versionText,
                                     const std::vector<DemoMarker>& markers, int totalUpdates,
                                     const Buffer& stream) {
    std::vector<uint8_t> out = ComposeDemoHeader(seed, versionText, markers);
    PutU32(out, uint32_t(totalUpdates));
    if (stream.GetBytes() != nullptr) out.insert(out.end(), stream.GetBytes(), stream.GetBytes() + stream.GetByteSize());
    return out;
}

// ---- writer ----

void DemoWriter::Timing(int updateCount) {
    // A negative gap, where the update count went backwards, is written as 0. Every filler carries
    // 15 updates. A gap of 40 writes two fillers (30) and then 10; a gap of exactly 15 needs no
    // filler.
    int d = updateCount - mLastEventUpdate;
    if (d < 0) d = 0;
    while (d > 15) {
        mStream.WriteNumBits(15, 4);
        mStream.WriteNumBits(0, 1);
        mStream.WriteNumBits(DEMO_FILLER, 5);
        d -= 15;
    }
    mStream.WriteNumBits(uint32_t(d), 4);
    // This is recorded even when the gap was clamped, so the next gap counts from this update.
    mLastEventUpdate = updateCount;
}

void DemoWriter::Long(int updateCount, int command) {
    Timing(updateCount);
    // A long header is one 0 bit and a 5-bit code. With the 4-bit timing this makes the 10 bits
    // that AtEnd relies on.
    mStream.WriteNumBits(0, 1);
    mStream.WriteNumBits(uint32_t(command), 5);
}

void DemoWriter::Short(int updateCount, int shortCommand) {
    Timing(updateCount);
    // A short header is one 1 bit and a 1-bit code.
    mStream.WriteNumBits(1, 1);
    mStream.WriteNumBits(uint32_t(shortCommand), 1);
}

void DemoWriter::PointerMove(int updateCount, int& lastX, int& lastY, int x, int y) {
    x = std::clamp(x, 0, DEMO_MAX_POINTER);
    y = std::clamp(y, 0, DEMO_MAX_POINTER);
    if (x == lastX && y == lastY) return;
    const int dx = x - lastX, dy = y - lastY;
    // Deltas of -31..31 fit the reader's 6-bit signed fields. From (100,100), a move to (130,90)
    // is short, while a move to (132,90) writes absolute 12-bit coordinates.
    if (dx >= 32 || dx <= -32 || dy >= 32 || dy <= -32) {
        Long(updateCount, DEMO_MOUSE_MOVE);
        mStream.WriteNumBits(uint32_t(x), 12);
        mStream.WriteNumBits(uint32_t(y), 12);
    } else {
        Short(updateCount, DEMO_SHORT_MOVE);
        mStream.WriteNumBits(uint32_t(dx), 6);
        mStream.WriteNumBits(uint32_t(dy), 6);
    }
    // The last position changes only when an event is written. An unchanged position returned
    // early above.
    lastX = x;
    lastY = y;
}

void DemoWriter::Button(int updateCount, bool down, int clickCode) {
    Short(updateCount, DEMO_SHORT_BUTTON);
    mStream.WriteNumBits(down ? 1 : 0, 1);
    // The reader sign-extends bit 2, so codes read back in -4..3: a -1 written here reads as -1.
    mStream.WriteNumBits(uint32_t(clickCode), 3);
}

void DemoWriter::Activate(int updateCount, bool active) {
    Long(updateCount, DEMO_ACTIVATE);
    mStream.WriteNumBits(active ? 1 : 0, 1);
}

void DemoWriter::Size(int updateCount, bool minimised) {
    Long(updateCount, DEMO_SIZE);
    // The reader takes 8 bits for this boolean.
    mStream.WriteBoolean(minimised);
}

void DemoWriter::Key(int updateCount, bool down, int virtualKey) {
    Long(updateCount, down ? DEMO_KEY_DOWN : DEMO_KEY_UP);
    mStream.WriteByte(uint8_t(virtualKey));
}

void DemoWriter::Char(int updateCount, uint8_t c) {
    Long(updateCount, DEMO_CHAR);
    // A 0 marks the 8-bit form. The reader also accepts a 16-bit form but keeps only its low byte.
    mStream.WriteNumBits(0, 1);
    mStream.WriteByte(c);
}

void DemoWriter::Wheel(int updateCount, int notches) {
    Long(updateCount, DEMO_MOUSE_WHEEL);
    // Notches are cut to a signed byte and read back sign-extended: -2 is stored as 0xFE and read
    // as -2.
    mStream.WriteByte(uint8_t(int8_t(notches)));
}

void DemoWriter::ScreenMode(int updateCount, bool windowed, int refreshRate) {
    Long(updateCount, DEMO_SCREEN_MODE);
    mStream.WriteBoolean(windowed);
    // The refresh rate is cut to a byte, so 60 survives but 300 does not.
    mStream.WriteByte(uint8_t(refreshRate));
}

void DemoWriter::Answer(int updateCount, int command, bool value) {
    Long(updateCount, command);
    mStream.WriteNumBits(value ? 1 : 0, 1);
}

void DemoWriter::RegistryRead(int updateCount, bool found, uint32_t type, const uint8_t* bytes, uint32_t length) {
    Long(updateCount, DEMO_REGISTRY_READ);
    mStream.WriteNumBits(found ? 1 : 0, 1);
    // A missing value writes only the bit; the reader then returns an empty byte vector.
    if (!found) return;
    mStream.WriteLong(int(type));
    mStream.WriteLong(int(length));
    mStream.WriteBytes(bytes, int(length));
}

void DemoWriter::FileRead(int updateCount, bool ok, const uint8_t* bytes, int length) {
    Long(updateCount, DEMO_FILE_READ);
    mStream.WriteNumBits(ok ? 1 : 0, 1);
    if (!ok) return;
    mStream.WriteLong(length);
    mStream.WriteBytes(bytes, length);
}

void DemoWriter::SyncBuffer(int updateCount, const uint8_t* bytes, int length) {
    Long(updateCount, DEMO_SYNC_BUFFER);
    mStream.WriteLong(length);
    mStream.WriteBytes(bytes, length);
}

void DemoWriter::HttpResult(int updateCount, int transferId, int result, const std::string& content) {
    Long(updateCount, DEMO_HTTP_RESULT);
    mStream.WriteLong(transferId);
    mStream.WriteByte(uint8_t(result));
    // A result of 2 always stores an empty string, whatever content holds.
    mStream.WriteString(result == 2 ? std::string() : content);
}

// ---- reader ----

void DemoReader::Restart() {
    // All pending and stop state is cleared, so a stopped reader can play again from the first
    // bit.
    mStream.RewindRead();
    mNextEventUpdate = 0;
    mHeaderNeeded = true;
    mShortForm = false;
    mCommand = 0;
    mStopped = false;
    mStopReason.clear();
}

// Clamped at 0 so comparisons with bit counts never go negative.
int DemoReader::BitsLeft() const { return std::max(mStream.GetDataBitSize() - mStream.GetReadBitPos(), 0); }

bool DemoReader::AtEnd() const {
    // The shortest event takes 10 bits: fewer than 8 left are the zero bits
    // that fill the last byte of a recording.
    return BitsLeft() < 8;
}

void DemoReader::Stop(const std::string& what, int updateCount) {
    // Only the first reason is kept; later stops are ignored.
    if (mStopped) return;
    mStopped = true;
    mStopReason = what + " at update " + std::to_string(updateCount);
}

bool DemoReader::Take(int bits, uint32_t& value, int updateCount) {
    if (mStopped) return false;
    // Bits are not consumed when too few remain. The message names the command only once its
    // header has been read.
    if (BitsLeft() < bits) {
        Stop(mHeaderNeeded ? "event cut by the end of the demo" : "event " + std::to_string(mCommand) +
                                                                   " cut by the end of the demo",
             updateCount);
        return false;
    }
    value = mStream.ReadNumBits(bits, false);
    return true;
}

bool DemoReader::ReadEventHeader(int updateCount) {
    if (mStopped) return false;
    if (mHeaderNeeded) {
        uint32_t delta = 0, shortForm = 0, command = 0;
        // The width of the command field depends on the form bit just read: 1 bit short, 5 bits
        // long.
        if (!Take(4, delta, updateCount) || !Take(1, shortForm, updateCount) ||
            !Take(shortForm ? 1 : 5, command, updateCount))
            return false;
        // Deltas accumulate, and a filler event arrives here as command 31 with no payload.
        mNextEventUpdate += int(delta);
        mShortForm = shortForm != 0;
        mCommand = int(command);
        mHeaderNeeded = false;
    }
    // Only equality counts. The caller must ask on every update from the previous event on, or a
    // skipped update leaves the event never due.
    return mNextEventUpdate == updateCount;
}

bool DemoReader::PendingIsSynchronous() const {
    return !mHeaderNeeded && !mShortForm &&
           ((mCommand >= DEMO_REGISTRY_READ && mCommand <= DEMO_FILE_WRITE) || mCommand == DEMO_SYNC_BUFFER);
}

bool DemoReader::ReadInputEvent(int updateCount, DemoEvent& e) {
    e = DemoEvent();
    e.mShortForm = mShortForm;
    e.mCommand = mCommand;
    // Set before the payload is read, so the next call reads a new header whether or not the
    // payload was complete.
    mHeaderNeeded = true;
    uint32_t a = 0, b = 0;
    if (mShortForm) {
        if (mCommand == DEMO_SHORT_MOVE) {
            if (!Take(6, a, updateCount) || !Take(6, b, updateCount)) return false;
            // This sign-extends bit 5: 0x3E becomes -2 and 0x1F stays 31.
            e.mX = int(a & 0x20 ? a | ~0x3Fu : a);
            e.mY = int(b & 0x20 ? b | ~0x3Fu : b);
        } else {
            if (!Take(1, a, updateCount) || !Take(3, b, updateCount)) return false;
            e.mFlag = a != 0;
            e.mValue = int(b & 4 ? b | ~7u : b);
        }
        return true;
    }
    switch (mCommand) {
    case DEMO_MOUSE_MOVE:
        if (!Take(12, a, updateCount) || !Take(12, b, updateCount)) return false;
        e.mX = int(a);
        e.mY = int(b);
        return true;
    case DEMO_ACTIVATE:
        if (!Take(1, a, updateCount)) return false;
        e.mFlag = a != 0;
        return true;
    case DEMO_SIZE:
        if (!Take(8, a, updateCount)) return false;
        e.mFlag = a != 0;
        return true;
    case DEMO_KEY_DOWN:
    case DEMO_KEY_UP:
        if (!Take(8, a, updateCount)) return false;
        e.mValue = int(a);
        return true;
    case DEMO_CHAR:
        if (!Take(1, a, updateCount) || !Take(a ? 16 : 8, b, updateCount)) return false;
        e.mValue = int(b & 0xFF);
        return true;
    case DEMO_MOUSE_WHEEL:
        if (!Take(8, a, updateCount)) return false;
        e.mValue = int(int8_t(uint8_t(a)));
        return true;
    case DEMO_SCREEN_MODE:
        if (!Take(8, a, updateCount) || !Take(8, b, updateCount)) return false;
        e.mFlag = a != 0;
        e.mValue = int(b);
        return true;
    default:
        // Events without a payload, and codes that are never written.
        return true;
    }
}

bool DemoReader::BeginSync(int updateCount, int command) {
    if (mStopped) return false;
    if (AtEnd()) {
        Stop("event " + std::to_string(command) + " expected after the end of the demo", updateCount);
        return false;
    }
    // The result is ignored. A synchronous event is taken at once, whether or not its timing says
    // it is due now.
    ReadEventHeader(updateCount);
    if (mStopped) return false;
    // The header is consumed even on a mismatch, but the reader stops then anyway.
    mHeaderNeeded = true;
    if (mShortForm || mCommand != command) {
        Stop("event " + std::to_string(command) + " expected, " +
                 (mShortForm ? "short event " : "event ") + std::to_string(mCommand) + " found",
             updateCount);
        return false;
    }
    mCommand = command;
    return true;
}

bool DemoReader::TakeBytes(int count, std::vector<uint8_t>& bytes, int updateCount) {
    // The length is checked against the remaining whole bytes before resize, so a huge or negative
    // length from a file allocates nothing.
    if (count < 0 || BitsLeft() / 8 < count) {
        Stop("event " + std::to_string(mCommand) + " length " + std::to_string(count) + " beyond the end of the demo",
             updateCount);
        return false;
    }
    bytes.resize(size_t(count));
    for (int i = 0; i < count; ++i) bytes[size_t(i)] = mStream.ReadByte();
    return true;
}

bool DemoReader::ReadAnswer(int updateCount, int command, bool& value) {
    uint32_t bit = 0;
    if (!BeginSync(updateCount, command) || !Take(1, bit, updateCount)) return false;
    value = bit != 0;
    return true;
}

bool DemoReader::ReadRegistryRead(int updateCount, bool& found, uint32_t& type, std::vector<uint8_t>& bytes) {
    uint32_t bit = 0, length = 0;
    if (!BeginSync(updateCount, DEMO_REGISTRY_READ) || !Take(1, bit, updateCount)) return false;
    found = bit != 0;
    bytes.clear();
    if (!found) return true;
    if (!Take(32, type, updateCount) || !Take(32, length, updateCount)) return false;
    // The 32-bit length is taken as signed: 0xFFFFFFFF becomes -1 and stops the reader in
    // TakeBytes.
    return TakeBytes(int32_t(length), bytes, updateCount);
}

bool DemoReader::ReadFileRead(int updateCount, bool& ok, std::vector<uint8_t>& bytes) {
    uint32_t bit = 0, length = 0;
    if (!BeginSync(updateCount, DEMO_FILE_READ) || !Take(1, bit, updateCount)) return false;
    ok = bit != 0;
    bytes.clear();
    if (!ok) return true;
    if (!Take(32, length, updateCount)) return false;
    return TakeBytes(int32_t(length), bytes, updateCount);
}

bool DemoReader::ReadSyncBuffer(int updateCount, std::vector<uint8_t>& bytes) {
    uint32_t length = 0;
    if (!BeginSync(updateCount, DEMO_SYNC_BUFFER) || !Take(32, length, updateCount)) return false;
    return TakeBytes(int32_t(length), bytes, updateCount);
}

bool DemoReader::ReadScreenMode(int updateCount, bool& windowed, int& refreshRate) {
    uint32_t w = 0, r = 0;
    if (!BeginSync(updateCount, DEMO_SCREEN_MODE) || !Take(8, w, updateCount) || !Take(8, r, updateCount))
        return false;
    windowed = w != 0;
    refreshRate = int(r);
    return true;
}

bool DemoReader::PollHttpResult(int updateCount, int transferId, int& result, std::string& content) {
    if (mStopped || AtEnd()) return false;
    // An event that is not due, or is not an HTTP result, keeps its header read and stays pending
    // for the next caller.
    if (!ReadEventHeader(updateCount) || mShortForm || mCommand != DEMO_HTTP_RESULT) return false;
    // Another transfer's result stays pending: the id is only looked at.
    const int idBits = 32;
    // The 56 bits are the id (32), the result byte (8) and the 16-bit content length. A shortfall
    // stops the reader.
    if (BitsLeft() < idBits + 8 + 16) {
        mHeaderNeeded = true;
        Stop("event 17 cut by the end of the demo", updateCount);
        return false;
    }
    // The id is read from the stream's bytes, lowest bit first within each byte, without moving
    // the read position. A different transfer's event is left untouched.
    const int pos = mStream.GetReadBitPos();
    const uint8_t* data = mStream.GetBytes();
    uint32_t id = 0;
    for (int i = 0; i < idBits; ++i) {
        const int bit = pos + i;
        if ((data[bit / 8] >> (bit % 8)) & 1) id |= 1u << i;
    }
    if (int32_t(id) != transferId) return false;
    mHeaderNeeded = true;
    uint32_t skip = 0, code = 0, lo = 0, hi = 0;
    // These cannot fail: the check above guaranteed 56 bits.
    Take(32, skip, updateCount);
    Take(8, code, updateCount);
    Take(8, lo, updateCount);
    Take(8, hi, updateCount);
    // The length is signed 16-bit, low byte first. lo 0x05 with hi 0 reads 5 bytes; zero or
    // negative gives empty content.
    const int length = int16_t(uint16_t(lo | hi << 8));
    std::vector<uint8_t> bytes;
    if (length > 0 && !TakeBytes(length, bytes, updateCount)) return false;
    result = int(code);
    content.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace Kavo
