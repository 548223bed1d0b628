// The layout of a mapped table file: the header after the magic is decoded
// once into the table's subtable descriptors. Every count, length and offset
// that the file gives is checked against the mapped view and against the
// table's own material before any probe relies on it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "syzygy/tables.h"

namespace Tavrek::Syzygy {

// Fills the subtables (and, for DTZ, the value maps) from the header that
// starts at p, the byte after the magic. The table's mapping and end must be
// set. False when the file does not hold a consistent layout for the table.
bool decode_header(WdlTable& table, const unsigned char* p);
bool decode_header(DtzTable& table, const unsigned char* p);

// Group sizes and index factors of a subtable whose pieces are set, from the
// two order nibbles of its side and the file of its leading pawn.
void set_piece_groups(const TableHead& table, PackedSubtable& d, const int order[2], int file);

// Bytes left from p to end; 0 once p has passed it.
inline size_t remaining(const unsigned char* p, const unsigned char* end) {
    return p < end ? size_t(end - p) : 0;
}

// The two symbols a symbol of the pair tree stands for, 12 bits each.
inline uint32_t symbol_pair_left(const PackedSubtable& d, uint32_t s) {
    const unsigned char* e = d.pair_tree + 3 * size_t(s);
    return e[0] | uint32_t(e[1] & 0x0F) << 8;
}
inline uint32_t symbol_pair_right(const PackedSubtable& d, uint32_t s) {
    const unsigned char* e = d.pair_tree + 3 * size_t(s);
    return uint32_t(e[1] >> 4) | uint32_t(e[2]) << 4;
}

// Little-endian fields are read byte-wise, whatever the host's byte order
// and the field's alignment.
inline uint16_t read_le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t read_le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The code stream is big-endian; on a little-endian host a word is swapped.
inline uint32_t read_be32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    return v;
}
inline uint64_t read_be64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

}  // namespace Tavrek::Syzygy
