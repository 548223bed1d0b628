#include "syzygy/decode.h"

#include <algorithm>
#include <utility>

#include "board/bitboard.h"
#include "syzygy/index_tables.h"
#include "syzygy/layout.h"
#include "syzygy/registry.h"

namespace Tavrek::Syzygy {

namespace {

// [outcome + 2] the value map of each outcome; a draw has none.
constexpr int wdl_to_map_slot[5] = {1, 3, 0, 2, 0};

template <typename T, typename Less>
void insertion_sort(T* first, T* last, Less less) {
    for (T* i = first + 1; i < last; ++i)
        for (T* j = i; j > first && less(*j, *(j - 1)); --j) std::swap(*j, *(j - 1));
}

const PackedSubtable& subtable_of(const WdlTable& t, int stm, int file) { return t.subtables[stm][file]; }
const PackedSubtable& subtable_of(const DtzTable& t, int, int file) { return t.subtables[0][file]; }

// The subtable and index of the position, or null when a DTZ table holds
// only the other side to move.
template <typename Table>
const PackedSubtable* encode(const Position& pos, const Table& t, bool dtz, uint64_t& idx) {
    const IndexTables& it = index_tables;
    Square squares[7] = {};
    Piece pieces[7] = {};
    int size = 0;

    // 1. Probe with the table's colours: the side the table names white is
    //    the one whose material key it holds (symmetric material: the side
    //    to move).
    const bool flip = (t.key == t.key2 && pos.side_to_move() == BLACK) || pos.material_key() != t.key;
    const int colour_flip = flip ? 8 : 0, square_flip = flip ? 56 : 0;
    const int stm = int(flip) ^ int(pos.side_to_move());

    // 2. The leading pawns come first, the one nearest the edge at their head.
    Bitboard others = pos.pieces();
    int lead_count = 0, tb_file = 0;
    if (t.has_pawns) {
        const Piece lead = t.subtables[0][0].pieces[0];
        Bitboard b = pos.pieces(color_of(lead ^ colour_flip), PAWN);
        others ^= b;
        while (b && size < 7) {
            squares[size] = pop_lsb(b) ^ square_flip;
            pieces[size++] = lead;
        }
        lead_count = size;
        int head = 0;
        for (int i = 1; i < lead_count; ++i)
            if (it.map_pawns[squares[i]] > it.map_pawns[squares[head]]) head = i;
        std::swap(squares[0], squares[head]);
        tb_file = std::min(file_of(squares[0]), 7 - file_of(squares[0]));
    }

    // 3. A DTZ table stores one side to move only (pawnless symmetric
    //    material excepted, which is probed either way).
    if (dtz && (t.subtables[0][tb_file].flags & TB_FLAG_SIDE) != stm && !(t.key == t.key2 && !t.has_pawns))
        return nullptr;

    // 4.-5. The other pieces, then the subtable.
    while (others && size < 7) {
        const Square s = pop_lsb(others);
        squares[size] = s ^ square_flip;
        pieces[size++] = pos.piece_on(s) ^ colour_flip;
    }
    const PackedSubtable& d = subtable_of(t, stm, tb_file);

    // 6. The subtable's piece order.
    for (int i = lead_count; i < size - 1; ++i)
        for (int j = i + 1; j < size; ++j)
            if (pieces[j] == d.pieces[i]) {
                std::swap(pieces[i], pieces[j]);
                std::swap(squares[i], squares[j]);
                break;
            }

    // 7. The first piece on files a..d.
    if (squares[0] & 4)
        for (int i = 0; i < size; ++i) squares[i] ^= 7;

    if (t.has_pawns) {
        // 8. The leading pawns.
        idx = uint64_t(it.lead_pawn_idx[lead_count][squares[0]]);
        insertion_sort(squares + 1, squares + lead_count, pawn_order_less);
        for (int i = 1; i < lead_count; ++i) idx += uint64_t(it.binomial[i][it.map_pawns[squares[i]]]);
    } else {
        // 9. Without pawns the first piece goes to ranks 1..4, and the
        //    leading group below the a1-h8 diagonal.
        if (squares[0] > 31)
            for (int i = 0; i < size; ++i) squares[i] ^= 56;
        for (int i = 0; i < d.group_len[0]; ++i) {
            if (rank_of(squares[i]) == file_of(squares[i])) continue;
            if (rank_of(squares[i]) > file_of(squares[i]))
                for (int j = i; j < size; ++j) squares[j] = ((squares[j] >> 3) | (squares[j] << 3)) & 63;
            break;
        }

        // 10. The leading group: three unique pieces, or the two kings.
        if (t.has_unique_pieces) {
            const int a1 = squares[1] > squares[0];
            const int a2 = (squares[2] > squares[0]) + (squares[2] > squares[1]);
            auto off_diagonal = [&](int i) { return rank_of(squares[i]) != file_of(squares[i]); };
            if (off_diagonal(0))
                idx = uint64_t((it.map_a1d1d4[squares[0]] * 63 + squares[1] - a1) * 62 + squares[2] - a2);
            else if (off_diagonal(1))
                idx = uint64_t((6 * 63 + rank_of(squares[0]) * 28 + it.map_b1h1h7[squares[1]]) * 62 +
                               squares[2] - a2);
            else if (off_diagonal(2))
                idx = uint64_t(30380 + rank_of(squares[0]) * 196 + (rank_of(squares[1]) - a1) * 28 +
                               it.map_b1h1h7[squares[2]]);
            else
                idx = uint64_t(31164 + rank_of(squares[0]) * 42 + (rank_of(squares[1]) - a1) * 6 +
                               rank_of(squares[2]) - a2);
        } else {
            idx = uint64_t(it.map_kk[it.map_a1d1d4[squares[0]]][squares[1]]);
        }
    }

    // 11. The following groups, each as a combination of free squares.
    idx *= d.group_factor[0];
    bool remaining_pawns = t.has_pawns && t.pawn_count[1] > 0;
    for (int g = 1, start = d.group_len[0]; g < 8 && d.group_len[g]; start += d.group_len[g++]) {
        const int len = d.group_len[g];
        insertion_sort(squares + start, squares + start + len, [](Square a, Square b) { return a < b; });
        uint64_t n = 0;
        for (int i = 0; i < len; ++i) {
            const Square s = squares[start + i];
            int adjust = 0;
            for (int j = 0; j < start; ++j) adjust += squares[j] < s;
            n += uint64_t(it.binomial[i + 1][s - adjust - (remaining_pawns ? 8 : 0)]);
        }
        remaining_pawns = false;
        idx += n * d.group_factor[g];
    }
    return &d;
}

}  // namespace

int32_t decode_value(const PackedSubtable& d, uint64_t idx, const unsigned char* end) {
    if (d.flags & TB_FLAG_SINGLE_VALUE) return d.min_sym_len;

    // The sparse index gives a block near the value; the block lengths
    // finish the walk.
    const uint64_t k = idx / d.span;
    if (k >= d.sparse_index_size) return -1;
    const unsigned char* entry = d.sparse_index + 6 * k;
    uint32_t block = read_le32(entry);
    int64_t offset = int64_t(read_le16(entry + 4)) + int64_t(idx % d.span) - int64_t(d.span / 2);
    // The last entries may name blocks past the end, whose lengths the
    // padding of the length array holds; the walk must end on a real block.
    if (block >= d.block_length_size) return -1;
    auto block_values = [&](uint32_t b) { return int64_t(read_le16(d.block_length + 2 * size_t(b))) + 1; };
    while (offset < 0) {
        if (block == 0) return -1;
        offset += block_values(--block);
    }
    while (offset >= block_values(block)) {
        offset -= block_values(block);
        if (++block >= d.block_length_size) return -1;
    }
    if (block >= d.num_blocks) return -1;

    // Canonical Huffman codes, read from a 64-bit buffer refilled 32 bits
    // at a time, until the symbol that holds the value.
    const unsigned char* q = d.data + uint64_t(block) * d.block_size;
    if (remaining(q, end) < 8) return -1;
    uint64_t buf = read_be64(q);
    q += 8;
    int bits = 64;
    const int min_len = d.min_sym_len;
    uint32_t sym;
    for (;;) {
        size_t len = 0;
        while (buf < d.code_base[len]) ++len;
        sym = uint32_t(read_le16(d.first_symbol + 2 * len) +
                       ((buf - d.code_base[len]) >> (64 - len - min_len))) &
              0xFFFF;
        if (sym >= d.symbol_count) return -1;
        if (offset <= d.symbol_length[sym]) break;
        offset -= d.symbol_length[sym] + 1;
        const int consumed = int(len) + min_len;
        buf <<= consumed;
        bits -= consumed;
        if (bits <= 32) {
            if (remaining(q, end) < 4) return -1;
            bits += 32;
            buf |= uint64_t(read_be32(q)) << (64 - bits);
            q += 4;
        }
    }

    // Down the pair tree to the value; each child expands to fewer values
    // than its parent (checked when the table was mapped).
    while (d.symbol_length[sym] > 0) {
        const uint32_t left = symbol_pair_left(d, sym);
        if (offset <= d.symbol_length[left])
            sym = left;
        else {
            offset -= d.symbol_length[left] + 1;
            sym = symbol_pair_right(d, sym);
        }
    }
    return int(symbol_pair_left(d, sym));
}

WdlOutcome probe_table(const Position& pos, WdlTable& t, TBProbeStatus* status) {
    uint64_t idx = 0;
    const PackedSubtable* d = encode(pos, t, false, idx);
    const int32_t value = decode_value(*d, idx, t.end);
    if (value < 0 || value > 4) {
        report_corrupt(t);
        *status = PROBE_FAILED;
        return WDL_DRAW;
    }
    return WdlOutcome(value - 2);
}

int32_t probe_table(const Position& pos, DtzTable& t, WdlOutcome wdl, TBProbeStatus* status) {
    uint64_t idx = 0;
    const PackedSubtable* d = encode(pos, t, true, idx);
    if (!d) {
        *status = PROBE_OTHER_SIDE_STORED;
        return 0;
    }
    int32_t value = decode_value(*d, idx, t.end);
    if (value >= 0 && (d->flags & TB_FLAG_MAPPED)) {
        const int slot = wdl_to_map_slot[wdl + 2];
        if (value < d->map_count[slot]) {
            const size_t i = size_t(d->map_offset[slot]) + size_t(value);
            value = d->flags & TB_FLAG_WIDE ? read_le16(t.value_map + 2 * i) : t.value_map[i];
        } else
            value = -1;
    }
    if (value < 0) {
        report_corrupt(t);
        *status = PROBE_FAILED;
        return 0;
    }
    if ((wdl == WDL_WIN && !(d->flags & TB_FLAG_WIN_PLIES)) ||
        (wdl == WDL_LOSS && !(d->flags & TB_FLAG_LOSS_PLIES)) || wdl == WDL_CURSED_WIN ||
        wdl == WDL_BLESSED_LOSS)
        value *= 2;
    return value + 1;
}

}  // namespace Tavrek::Syzygy
