/*
 * Builds the identity of a table from its signature: both material keys, piece counts and pawn
 * order. The WDL record works these out on a scratch position and the DTZ record copies them;
 * neither constructor opens a file.
 */
#include "syzygy/tables.h"

#include "board/position.h"

namespace Tavrek::Syzygy {

WdlTable::WdlTable(const std::string& signature) {
    code = signature;
    PositionState st;
    Position pos;
    pos.set_from_material(code, WHITE, &st);
    key = pos.material_key();
    piece_count = pos.count_all();
    has_pawns = pos.pieces(PAWN) != 0;
    for (Color c : {WHITE, BLACK})
        for (PieceType pt = PAWN; pt <= QUEEN; pt = PieceType(pt + 1)) {
            // Kings are outside the loop, so they never count as unique pieces.
            has_unique_pieces |= pos.count(c, pt) == 1;
            material[make_piece(c, pt)] = uint8_t(pos.count(c, pt));
        }
    material[make_piece(WHITE, KING)] = material[make_piece(BLACK, KING)] = 1;

    const int white_pawns = pos.count(WHITE, PAWN), black_pawns = pos.count(BLACK, PAWN);
    // The side with fewer pawns leads, provided it has any, and white leads on a tie. KRvKP has 0
    // white and 1 black pawn, so black leads and pawn_count is {1, 0}.
    const bool black_leads = black_pawns > 0 && (white_pawns == 0 || black_pawns < white_pawns);
    pawn_count[0] = uint8_t(black_leads ? black_pawns : white_pawns);
    pawn_count[1] = uint8_t(black_leads ? white_pawns : black_pawns);

    pos.set_from_material(code, BLACK, &st);
    key2 = pos.material_key();
}

DtzTable::DtzTable(const WdlTable& wdl) {
    code = wdl.code;
    key = wdl.key;
    key2 = wdl.key2;
    piece_count = wdl.piece_count;
    has_pawns = wdl.has_pawns;
    has_unique_pieces = wdl.has_unique_pieces;
    pawn_count[0] = wdl.pawn_count[0];
    pawn_count[1] = wdl.pawn_count[1];
    for (int i = 0; i < 16; ++i) material[i] = wdl.material[i];
}

}  // namespace Tavrek::Syzygy
