#include "nnue/leb128.h"

#include <algorithm>

namespace Tavrek::Eval::NNUE {

namespace {

constexpr uint32_t BUFFER_SIZE = 4096;

// Bytes one value takes in the shortest signed form.
template <typename T>
uint32_t encoded_size(T value) {
    uint32_t n = 0;
    int32_t v = value;
    while (true) {
        uint32_t b = uint32_t(v) & 0x7F;
        v >>= 7;  // arithmetic: C++20 defines it for negative values
        ++n;
        if (((b & 0x40) == 0 && v == 0) || ((b & 0x40) != 0 && v == -1)) return n;
    }
}

}  // namespace

bool read_u32(std::istream& is, uint32_t& v) {
    unsigned char b[4] = {0, 0, 0, 0};
    is.read(reinterpret_cast<char*>(b), 4);
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return bool(is);
}

void write_u32(std::ostream& os, uint32_t v) {
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    os.write(b, 4);
}

template <typename T>
bool read_leb128_block(std::istream& is, T* out, size_t count) {
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    constexpr uint32_t width = sizeof(T) * 8;
    constexpr uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;

    char marker[LEB128_MARKER_SIZE];
    is.read(marker, LEB128_MARKER_SIZE);  // content not compared
    uint32_t remaining = 0;
    if (!is || !read_u32(is, remaining)) return false;

    // Zero-filled, and only the bytes actually read are ever taken from it.
    unsigned char buffer[BUFFER_SIZE] = {};
    uint32_t pos = 0, filled = 0;
    uint32_t result = 0, shift = 0;  // the value being assembled

    for (size_t n = 0; n < count;) {
        if (pos == filled) {
            // A byte count that runs out before the last value is as bad as a
            // file cut short: both end the block here.
            const uint32_t want = std::min(remaining, BUFFER_SIZE);
            if (want == 0) return false;
            is.read(reinterpret_cast<char*>(buffer), want);
            if (!is) return false;
            remaining -= want;
            filled = want;
            pos = 0;
        }
        const uint32_t byte = buffer[pos++];
        if (shift == 0 && byte < 0x80) {
            // One-byte value, the common case: bit 6 is the sign. An element
            // that already holds the value is not written: the blocks come
            // fresh from the system, so the many zero weights of a sparse
            // network leave their pages untouched and shared.
            const T v = static_cast<T>(static_cast<int32_t>(byte << 25) >> 25);
            if (out[n] != v) out[n] = v;
            ++n;
            continue;
        }
        // Shifts are unsigned and masked to the width: a 16-bit value's third
        // byte keeps only its two low bits, a 32-bit value's fifth byte its
        // four low bits.
        result = (result | ((byte & 0x7F) << shift)) & mask;
        shift += 7;
        if ((byte & 0x80) == 0) {
            if (shift < width && (byte & 0x40)) result = (result | (~0u << shift)) & mask;
            out[n++] = static_cast<T>(result);  // modular conversion (C++20)
            result = shift = 0;
        } else if (shift >= width) {
            // Over-long value: nothing stored, the next byte starts the next value.
            ++n;
            result = shift = 0;
        }
    }
    return true;
}

template <typename T>
bool write_leb128_block(std::ostream& os, const T* values, size_t count) {
    os.write(LEB128_MARKER, LEB128_MARKER_SIZE);
    uint32_t total = 0;
    for (size_t n = 0; n < count; ++n) total += encoded_size(values[n]);
    write_u32(os, total);

    char buffer[BUFFER_SIZE];
    uint32_t pos = 0;
    for (size_t n = 0; n < count; ++n) {
        int32_t v = values[n];
        while (true) {
            uint32_t b = uint32_t(v) & 0x7F;
            v >>= 7;
            const bool last = ((b & 0x40) == 0 && v == 0) || ((b & 0x40) != 0 && v == -1);
            buffer[pos++] = char(last ? b : (b | 0x80));
            if (pos == BUFFER_SIZE) {
                os.write(buffer, BUFFER_SIZE);
                pos = 0;
            }
            if (last) break;
        }
    }
    if (pos) os.write(buffer, pos);
    return bool(os);
}

template bool read_leb128_block<int16_t>(std::istream&, int16_t*, size_t);
template bool read_leb128_block<int32_t>(std::istream&, int32_t*, size_t);
template bool write_leb128_block<int16_t>(std::ostream&, const int16_t*, size_t);
template bool write_leb128_block<int32_t>(std::ostream&, const int32_t*, size_t);

}  // namespace Tavrek::Eval::NNUE
