// The piece-placement field of a FEN from a board of 64 characters.
#pragma once

#include <string>

namespace Tavrek::Test {

// board[rank * 8 + file] holds a FEN piece letter, or ' ' for an empty square.
inline std::string placement_fen(const char* board) {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = board[rank * 8 + file];
            if (c == ' ') {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    return fen;
}

}  // namespace Tavrek::Test
