#include "syzygy/layout.h"

#include <cstddef>
#include <vector>

#include "syzygy/index_tables.h"

namespace Tavrek::Syzygy {

namespace {

// How many bytes remain from p to the end of the view; 0 past it.

const unsigned char* align_up(const unsigned char* p, const unsigned char* base, size_t unit) {
    const size_t offset = size_t(p - base);
    return base + (offset + unit - 1) / unit * unit;
}

bool is_piece_code(int pc) { return (pc >= 1 && pc <= 6) || (pc >= 9 && pc <= 14); }

// The index encoding relies on the pieces of a subtable being exactly the
// table's material.
bool pieces_are_material(const TableHead& t, const PackedSubtable& d) {
    int count[16] = {};
    for (int i = 0; i < t.piece_count; ++i) {
        if (!is_piece_code(d.pieces[i])) return false;
        ++count[d.pieces[i]];
    }
    for (int pc = 0; pc < 16; ++pc)
        if (count[pc] != t.material[pc]) return false;
    return true;
}

// It relies, too, on every group receiving its factor once, on pawn tables
// starting with the leading pawns (pawn_count[0] of them, of one colour in
// every subtable) and, with pawns on both sides, on the other colour's pawns
// forming the second group.
bool groups_fit_table(const TableHead& t, const PackedSubtable& d, const int order[2], int lead_piece) {
    const bool pp = t.has_pawns && t.pawn_count[1] > 0;
    int n = 0;
    while (n < 8 && d.group_len[n]) ++n;
    if (order[0] >= n || (pp ? order[1] >= n || order[1] == order[0] : order[1] != 15)) return false;
    if (!t.has_pawns) return true;

    const int lead = t.pawn_count[0];
    if (type_of(lead_piece) != PAWN || d.pieces[0] != lead_piece || t.material[lead_piece] != lead ||
        d.group_len[0] != lead)
        return false;
    return !pp || (d.pieces[lead] == (lead_piece ^ 8) && d.group_len[1] == t.pawn_count[1]);
}

// Expansion lengths of every symbol. The pairs must form a tree without
// cycles (a parent expands to more values than either child, which is what
// makes the descent of a decode end) and no symbol may expand to more than
// 256 values.
bool compute_symbol_lengths(PackedSubtable& d) {
    const uint32_t m = d.symbol_count;
    enum : uint8_t { UNSEEN, OPEN, DONE };
    std::vector<uint8_t> state(m, UNSEEN);
    std::vector<uint32_t> stack;
    d.symbol_length.assign(m, 0);
    for (uint32_t s = 0; s < m; ++s) {
        if (state[s] != UNSEEN) continue;
        stack.push_back(s);
        while (!stack.empty()) {
            const uint32_t top = stack.back();
            const uint32_t left = symbol_pair_left(d, top), right = symbol_pair_right(d, top);
            if (state[top] == DONE) {
                stack.pop_back();
            } else if (right == 0xFFF) {
                state[top] = DONE;
                stack.pop_back();
            } else if (left >= m || right >= m) {
                return false;
            } else if (state[top] == UNSEEN) {
                state[top] = OPEN;
                for (uint32_t child : {left, right}) {
                    if (state[child] == OPEN) return false;
                    if (state[child] == UNSEEN) stack.push_back(child);
                }
            } else {
                if (state[left] != DONE || state[right] != DONE) return false;
                const uint32_t len = uint32_t(d.symbol_length[left]) + d.symbol_length[right] + 1;
                if (len > 255) return false;
                d.symbol_length[top] = uint8_t(len);
                state[top] = DONE;
                stack.pop_back();
            }
        }
    }
    return true;
}

// Reads the layout header of a compressed subtable at h (h[0], the flags,
// is already stored); returns the byte after it, or null when it does not
// fit the view or describes an impossible code.
const unsigned char* read_layout(PackedSubtable& d, const unsigned char* h, const unsigned char* end) {
    if (remaining(h, end) < 10) return nullptr;
    uint64_t tb_size = d.group_factor[7];
    for (int i = 0; i < 7; ++i)
        if (d.group_len[i] == 0) {
            tb_size = d.group_factor[i];
            break;
        }
    // Shifts of 64 or more are undefined; real tables stay far below these.
    if (h[1] >= 48 || h[2] >= 48) return nullptr;
    d.block_size = uint64_t(1) << h[1];
    d.span = uint64_t(1) << h[2];
    d.sparse_index_size = tb_size / d.span + (tb_size % d.span != 0);
    const uint32_t padding = h[3];
    d.num_blocks = read_le32(h + 4);
    d.block_length_size = d.num_blocks + padding;
    if (d.block_length_size < d.num_blocks) return nullptr;
    d.max_sym_len = h[8];
    d.min_sym_len = h[9];
    // Code lengths of 1..32 bits keep every shift of the decoder in range
    // and its 64-bit buffer refilled in time.
    if (d.min_sym_len < 1 || d.max_sym_len > 32 || d.max_sym_len < d.min_sym_len) return nullptr;
    d.first_symbol = h + 10;

    const int n = d.max_sym_len - d.min_sym_len + 1;
    if (remaining(d.first_symbol, end) < size_t(2 * n + 2)) return nullptr;
    d.code_base.assign(size_t(n), 0);
    for (int i = n - 2; i >= 0; --i)
        d.code_base[i] = (d.code_base[i + 1] + read_le16(d.first_symbol + 2 * i) -
                          read_le16(d.first_symbol + 2 * (i + 1))) /
                         2;
    for (int i = 0; i < n; ++i) d.code_base[i] <<= 64 - i - d.min_sym_len;

    const unsigned char* count_at = h + 10 + 2 * n;
    d.symbol_count = read_le16(count_at);
    d.pair_tree = count_at + 2;
    const size_t tree_bytes = 3 * size_t(d.symbol_count) + (d.symbol_count & 1);
    if (d.symbol_count == 0 || remaining(d.pair_tree, end) < tree_bytes) return nullptr;
    if (!compute_symbol_lengths(d)) return nullptr;
    return d.pair_tree + tree_bytes;
}

// The value maps of a DTZ table: four per file whose first subtable says
// its values are mapped.
const unsigned char* read_value_maps(DtzTable& t, int files, const unsigned char* p) {
    t.value_map = p;
    for (int f = 0; f < files; ++f) {
        PackedSubtable& s0 = t.subtables[0][f];
        if (!(s0.flags & TB_FLAG_MAPPED)) continue;
        const bool wide = s0.flags & TB_FLAG_WIDE;
        if (wide) p = align_up(p, t.base, 2);
        for (int i = 0; i < 4; ++i) {
            const size_t width = wide ? 2 : 1;
            if (remaining(p, t.end) < width) return nullptr;
            const size_t count = wide ? read_le16(p) : *p;
            const size_t first = size_t(p - t.value_map) / width + 1;
            if (first > 0xFFFF || remaining(p, t.end) < width * (count + 1)) return nullptr;
            s0.map_offset[i] = uint16_t(first);
            s0.map_count[i] = uint16_t(count);
            p += width * (count + 1);
        }
    }
    return align_up(p, t.base, 2);
}

template <typename Table, int Sides>
bool decode_subtables(Table& t, PackedSubtable (&subtables)[Sides][4], int sides, const unsigned char* p) {
    const int files = t.has_pawns ? 4 : 1;
    const bool pp = t.has_pawns && t.pawn_count[1] > 0;
    const unsigned char* const end = t.end;

    // 1. The file's own flags byte.
    p += 1;

    // 2. Order nibbles and pieces of each file, then the groups they give.
    for (int f = 0; f < files; ++f) {
        for (int s = 0; s < Sides; ++s) subtables[s][f] = PackedSubtable{};
        if (remaining(p, end) < size_t(1 + pp + t.piece_count)) return false;
        const int order[2][2] = {{p[0] & 0x0F, pp ? p[1] & 0x0F : 15}, {p[0] >> 4, pp ? p[1] >> 4 : 15}};
        p += 1 + pp;
        for (int k = 0; k < t.piece_count; ++k) {
            subtables[0][f].pieces[k] = p[k] & 0x0F;
            if (sides > 1) subtables[1][f].pieces[k] = p[k] >> 4;
        }
        p += t.piece_count;
        for (int s = 0; s < sides; ++s) {
            PackedSubtable& d = subtables[s][f];
            if (!pieces_are_material(t, d)) return false;
            set_piece_groups(t, d, order[s], f);
            if (!groups_fit_table(t, d, order[s], subtables[0][0].pieces[0])) return false;
        }
    }

    // 3. Layouts start on an even byte.
    p = align_up(p, t.base, 2);

    // 4. The layout of each subtable.
    for (int f = 0; f < files; ++f)
        for (int s = 0; s < sides; ++s) {
            PackedSubtable& d = subtables[s][f];
            if (remaining(p, end) < 2) return false;
            d.flags = p[0];
            if (d.flags & TB_FLAG_SINGLE_VALUE) {
                d.min_sym_len = p[1];
                p += 2;
            } else if (!(p = read_layout(d, p, end))) {
                return false;
            }
        }

    // 5. The value maps of a DTZ table.
    if constexpr (Sides == 1) {
        if (!(p = read_value_maps(t, files, p))) return false;
    }

    // 6.-8. Sparse indices, block lengths, then the blocks on 64-byte boundaries.
    for (int f = 0; f < files; ++f)
        for (int s = 0; s < sides; ++s) {
            PackedSubtable& d = subtables[s][f];
            if (remaining(p, end) / 6 < d.sparse_index_size) return false;
            d.sparse_index = p;
            p += 6 * d.sparse_index_size;
        }
    for (int f = 0; f < files; ++f)
        for (int s = 0; s < sides; ++s) {
            PackedSubtable& d = subtables[s][f];
            if (remaining(p, end) / 2 < d.block_length_size) return false;
            d.block_length = p;
            p += 2 * size_t(d.block_length_size);
        }
    for (int f = 0; f < files; ++f)
        for (int s = 0; s < sides; ++s) {
            PackedSubtable& d = subtables[s][f];
            p = align_up(p, t.base, 64);
            if (p > end) return false;
            d.data = p;
            if (d.num_blocks && remaining(p, end) / d.num_blocks < d.block_size) return false;
            p += d.num_blocks * d.block_size;
        }
    return true;
}

}  // namespace

void set_piece_groups(const TableHead& t, PackedSubtable& d, const int order[2], int file) {
    const IndexTables& it = index_tables;
    const bool pp = t.has_pawns && t.pawn_count[1] > 0;
    int first = t.has_pawns ? 0 : t.has_unique_pieces ? 3 : 2;
    int n = 0;
    d.group_len[0] = 1;
    for (int i = 1; i < t.piece_count; ++i) {
        --first;
        if (first > 0 || d.pieces[i] == d.pieces[i - 1])
            ++d.group_len[n];
        else
            d.group_len[++n] = 1;
    }
    d.group_len[++n] = 0;

    int next = pp ? 2 : 1;
    int free = 64 - d.group_len[0] - (pp ? d.group_len[1] : 0);
    uint64_t idx = 1;
    for (int k = 0; next < n || k == order[0] || k == order[1]; ++k) {
        if (k == order[0]) {
            d.group_factor[0] = idx;
            idx *= t.has_pawns           ? uint64_t(it.lead_pawns_size[d.group_len[0]][file])
                   : t.has_unique_pieces ? 31332
                                         : 462;
        } else if (k == order[1]) {
            d.group_factor[1] = idx;
            idx *= uint64_t(it.binomial[d.group_len[1]][48 - d.group_len[0]]);
        } else {
            d.group_factor[next] = idx;
            idx *= uint64_t(it.binomial[d.group_len[next]][free]);
            free -= d.group_len[next];
            ++next;
        }
    }
    d.group_factor[n] = idx;
}

bool decode_header(WdlTable& t, const unsigned char* p) {
    const int sides = t.key != t.key2 ? 2 : 1;
    return decode_subtables(t, t.subtables, sides, p);
}

bool decode_header(DtzTable& t, const unsigned char* p) { return decode_subtables(t, t.subtables, 1, p); }

}  // namespace Tavrek::Syzygy
