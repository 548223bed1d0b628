// The Zobrist key tables and the repetition (cuckoo) tables. Stored files
// (experience) hold keys made from these tables, so their values are fixed:
// successive outputs of one generator from one seed, drawn in a fixed order.
#pragma once

#include "board/types.h"

namespace Tavrek {

extern Key zobrist_piece_square[16][64];  // [piece][square]; rows 0, 7, 8, 15 are zero
extern Key zobrist_en_passant[8];         // [file]
extern Key zobrist_castling[16];          // [castling rights mask]
extern Key zobrist_side;                  // XORed in when black is to move
extern Key zobrist_no_pawns;              // start value of every pawn key

constexpr int CUCKOO_SIZE = 8192;
// The key difference of every reversible non-pawn move and the move itself;
// 0 marks an empty slot. A key k may sit in slot cuckoo_h1(k) or cuckoo_h2(k).
extern Key cuckoo_keys[CUCKOO_SIZE];
extern Move cuckoo_moves[CUCKOO_SIZE];
constexpr int cuckoo_h1(Key k) { return int(k & 0x1FFF); }
constexpr int cuckoo_h2(Key k) { return int((k >> 16) & 0x1FFF); }

// Fills the cuckoo tables from the Zobrist tables; returns the pairs stored.
int init_cuckoo_tables();

}  // namespace Tavrek
