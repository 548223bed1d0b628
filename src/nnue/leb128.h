// Compressed parameter blocks: the marker "COMPRESSED_LEB128", a 32-bit byte
// count, then every value in signed LEB128 form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>

namespace Tavrek::Eval::NNUE {

inline constexpr char LEB128_MARKER[] = "COMPRESSED_LEB128";
constexpr int LEB128_MARKER_SIZE = 17;

// Reads count values. A value whose byte group runs past the width (a third
// byte of a 16-bit value or a fifth of a 32-bit value with bit 7 set) is not
// stored; its element keeps its previous content. False when the stream came
// up short, failed, or the block's byte count ran out before the last value.
template <typename T>
bool read_leb128_block(std::istream& is, T* out, size_t count);

// Writes count values in the shortest form that carries each value's sign.
// False when the stream failed.
template <typename T>
bool write_leb128_block(std::ostream& os, const T* values, size_t count);

// Little-endian 32-bit words, assembled byte by byte so the host byte order
// does not matter.
bool read_u32(std::istream& is, uint32_t& v);
void write_u32(std::ostream& os, uint32_t v);

}  // namespace Tavrek::Eval::NNUE
