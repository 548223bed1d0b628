// Random legal positions of a material signature ("KRPvKR"), for probing
// tables over their whole range rather than at a few chosen points.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>

#include "board/fen_check.h"
#include "board/position.h"
#include "board/random.h"
#include "support/board_fen.h"

namespace Tavrek::Testing {

// FEN of a random position with the signature's first part as white and a
// random side to move; pawns stand on ranks 2..7, and the side that is not
// to move is not in check.
class RandomPositions {
public:
    RandomPositions(std::string code, uint64_t seed) : code_(std::move(code)), rng_(seed) {}

    std::string next() {
        for (;;) {
            char board[64];
            std::fill(board, board + 64, ' ');
            bool white = true;
            for (char c : code_) {
                if (c == 'v') {
                    white = false;
                    continue;
                }
                const char piece = white ? c : char(std::tolower(static_cast<unsigned char>(c)));
                int sq;
                do sq = int(random() % 64);
                while (board[sq] != ' ' || (c == 'P' && (sq < 8 || sq >= 56)));
                board[sq] = piece;
            }
            const std::string fen = Test::placement_fen(board) + (random() & 1 ? " b" : " w") + " - - 0 1";
            if (fen_error(fen, false).empty()) return fen;
        }
    }

private:
    uint64_t random() { return rng_.next(); }

    std::string code_;
    Xorshift64Star rng_;
};

}  // namespace Tavrek::Testing
