/*
 * Checks the compressed integer blocks in both directions: hand-written bytes go through the
 * reader, chosen values go through the writer, and a long pseudo-random series goes through both.
 * A block is a marker, a 32-bit count of payload bytes, and the payload with seven value bits per
 * byte. One pair of helpers wraps raw payload bytes into a block for the reader, and another
 * strips the header from what the writer produced, so the cases deal with payload bytes alone. The
 * last test feeds blocks that end too early.
 */
#include "nnue/leb128.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Tavrek::Eval::NNUE;

namespace {

// The count is passed separately from the payload so that a test can make the header disagree with
// the data.
std::string block_bytes(const std::vector<unsigned char>& payload, uint32_t count) {
    std::ostringstream os;
    os.write(LEB128_MARKER, LEB128_MARKER_SIZE);
    write_u32(os, count);
    os.write(reinterpret_cast<const char*>(payload.data()), std::streamsize(payload.size()));
    return os.str();
}

std::string block_bytes(const std::vector<unsigned char>& payload) {
    return block_bytes(payload, uint32_t(payload.size()));
}

template <typename T>
std::vector<unsigned char> encode(const std::vector<T>& values) {
    std::ostringstream os;
    // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(write_leb128_block(os, values.data(), values.size()));
    const std::string s = os.str();
    return {s.begin() + LEB128_MARKER_SIZE + 4, s.end()};
}

struct DecodeCase {
    std::vector<unsigned char> bytes;
    int16_t expected;
};

}  // namespace

TEST(Leb128, DecodesSixteenBitValues) {
    // Bit 6 of the last byte is the sign. For FF 7E the payload bits are 127 + (126 << 7) = 16255,
    // and extending the sign from bit 13 subtracts 16384, which leaves -129.
    const DecodeCase cases[] = {
        {{0x3F}, 63},
        {{0x40}, -64},
        {{0x7F}, -1},
        {{0x00}, 0},
        {{0x80, 0x01}, 128},
        {{0xFF, 0x7E}, -129},
        {{0x80, 0x80, 0x7F}, -16384},
        // The third byte adds only its two low bits, at bits 14 and 15, with
        // no sign extension.
        {{0x80, 0x80, 0x03}, -16384},
        {{0x80, 0x80, 0x01}, 16384},
        {{0xFF, 0xFF, 0x01}, 32767},
        {{0x80, 0x80, 0x02}, -32768},
    };
    for (const auto& c : cases) {
        std::istringstream is(block_bytes(c.bytes));
        // No case expects 12345, so a value that was never stored cannot pass.
        int16_t v = 12345;
        ASSERT_TRUE(read_leb128_block(is, &v, 1));
        EXPECT_EQ(v, c.expected) << "first byte " << int(c.bytes[0]);
    }
}

TEST(Leb128, OverlongValueIsNotStoredAndNextByteStartsNextValue) {
    // Third byte of a 16-bit value with bit 7 set: nothing is stored for it.
    std::istringstream is(block_bytes({0x81, 0x81, 0x81, 0x05}));
    int16_t v[2] = {0, 0};
    ASSERT_TRUE(read_leb128_block(is, v, 2));
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 5);

    // A 32-bit value takes at most five bytes. All five here have bit 7 set, so w[0] keeps its 7
    // and the sixth byte, 0x3F, becomes w[1].
    std::istringstream is32(block_bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F}));
    int32_t w[2] = {7, 7};
    ASSERT_TRUE(read_leb128_block(is32, w, 2));
    EXPECT_EQ(w[0], 7);
    EXPECT_EQ(w[1], 63);
}

TEST(Leb128, EncodesShortestForm) {
    // 64 needs a second byte because 0x40 alone has the sign bit set and reads as -64; likewise
    // -65 does not fit in one byte.
    const std::pair<int16_t, std::vector<unsigned char>> cases[] = {
        {63, {0x3F}},
        {64, {0xC0, 0x00}},
        {-64, {0x40}},
        {-65, {0xBF, 0x7F}},
        {0, {0x00}},
        {-1, {0x7F}},
        {128, {0x80, 0x01}},
        {-129, {0xFF, 0x7E}},
        {32767, {0xFF, 0xFF, 0x01}},
        {-32768, {0x80, 0x80, 0x7E}},
    };
    for (const auto& [value, bytes] : cases) EXPECT_EQ(encode(std::vector<int16_t>{value}), bytes) << value;
    // Four bytes carry only 28 bits, so the extremes need a fifth.
    EXPECT_EQ(encode(std::vector<int32_t>{INT32_MIN}).size(), 5u);
    EXPECT_EQ(encode(std::vector<int32_t>{INT32_MAX}).size(), 5u);
}

TEST(Leb128, ZeroBlockByteCountAndHeader) {
    std::vector<int16_t> zeros(2560, 0);
    std::ostringstream os;
    ASSERT_TRUE(write_leb128_block(os, zeros.data(), zeros.size()));
    const std::string s = os.str();
    EXPECT_EQ(s.substr(0, 17), "COMPRESSED_LEB128");
    std::istringstream header(s.substr(17, 4));
    uint32_t n = 0;
    ASSERT_TRUE(read_u32(header, n));
    EXPECT_EQ(n, 2560u);
    EXPECT_EQ(s.size(), 17u + 4u + 2560u);
}

TEST(Leb128, RoundTripAcrossBufferBoundaries) {
    // Enough multi-byte values that both the writer's and the reader's
    // 4096-byte buffers turn over several times, ending mid-buffer.
    std::vector<int32_t> values;
    uint64_t s = 88172645463325252ull;
    for (int k = 0; k < 10007; ++k) {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        // Shifting by 0 to 30 bits spreads the magnitudes, so encoded lengths vary and values
        // straddle the buffer ends at changing offsets.
        values.push_back(int32_t(uint32_t(s)) >> (s % 31));
    }
    values.push_back(INT32_MIN);
    values.push_back(INT32_MAX);
    std::stringstream ss;
    ASSERT_TRUE(write_leb128_block(ss, values.data(), values.size()));
    ss << 'X';  // the block must stop exactly at its end
    std::vector<int32_t> back(values.size());
    ASSERT_TRUE(read_leb128_block(ss, back.data(), back.size()));
    EXPECT_EQ(back, values);
    EXPECT_EQ(ss.get(), 'X');
}

TEST(Leb128, ShortInputAndExhaustedCountFail) {
    int16_t v[3];
    // Byte count promises more than the stream holds.
    std::istringstream cut(block_bytes({0x01, 0x02}, 3));
    EXPECT_FALSE(read_leb128_block(cut, v, 3));
    // Byte count smaller than the values need: the reader never reads a
    // stale buffer.
    std::istringstream small(block_bytes({0x01, 0x02, 0x03}, 2));
    EXPECT_FALSE(read_leb128_block(small, v, 3));
    // Marker cut short.
    std::istringstream marker(std::string("COMPRESSED"));
    EXPECT_FALSE(read_leb128_block(marker, v, 1));
}
