// Formats from data files with arguments of any kind. The first byte gives
// the number of arguments (low two bits) and their kinds (one bit each: int
// or text); ints take the next four bytes, texts the next byte as a length.
// The rest is the format.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/TermTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int count = data[0] & 3;
    size_t pos = 1;
    std::vector<Kavo::TermArg> args;
    for (int i = 0; i < count; ++i) {
        if ((data[0] >> (2 + i)) & 1) {
            size_t length = pos < size ? data[pos++] : 0;
            if (length > size - pos) length = size - pos;
            args.emplace_back(std::string(reinterpret_cast<const char*>(data + pos), length));
            pos += length;
        } else {
            int32_t value = 0;
            const size_t n = size - pos < 4 ? size - pos : 4;
            std::memcpy(&value, data + pos, n);
            pos += n;
            args.emplace_back(int(value));
        }
    }
    const std::string format(reinterpret_cast<const char*>(data + pos), size - pos);
    const std::string out = Kavo::FormatTerm(format, args);
    // Every accepted conversion is at most 99 wide, or the text of an argument.
    size_t bound = format.size() * 100 + 1;
    for (const auto& a : args)
        if (const std::string* s = std::get_if<std::string>(&a)) bound += s->size();
    if (out.size() > bound) __builtin_trap();
    return 0;
}
