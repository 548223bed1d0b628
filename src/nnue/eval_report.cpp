/*
 * Prints a readable breakdown of how the network judges a position: a board with a value for each
 * piece except the kings, a table of all buckets, and the network and final scores. It works on
 * its own copy of the position, from which pieces are lifted and put back one at a time. Board
 * values and closing scores are from White's side, the table from that of the side to move.
 */
#include "nnue/eval_report.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "nnue/accumulators.h"
#include "nnue/layer_stack.h"
#include "nnue/network.h"
#include "nnue/score.h"
#include "platform/output_lock.h"

namespace Tavrek::Eval {

namespace {

// 328 internal units make 100 centipawns, and the division truncates toward zero, so -5 gives -1.
// The product must fit 32 bits, which holds up to about 21 million units.
int32_t to_centipawns(int32_t v) { return 100 * v / 328; }

// Neighbouring cells share their border: 8 ranks of 3 rows and 8 files of 8 columns, plus one
// closing line each way.
constexpr int BOARD_ROWS = 25, BOARD_COLUMNS = 65;

void draw_cell(char (&board)[BOARD_ROWS][BOARD_COLUMNS], Square s, Piece pc, int32_t value) {
    // Rank 8 is drawn at the top. For e4, x is 32 and y is 12, so the letter goes to row 13,
    // column 36, and the value to row 14 from column 34.
    const int x = 8 * file_of(s), y = 3 * (7 - rank_of(s));
    for (int c = x + 1; c <= x + 7; ++c) board[y][c] = board[y + 3][c] = '-';
    for (int r = y + 1; r <= y + 2; ++r) board[r][x] = board[r][x + 8] = '|';
    board[y][x] = board[y][x + 8] = board[y + 3][x] = board[y + 3][x + 8] = '+';
    if (pc != NO_PIECE) board[y + 1][x + 4] = PIECE_LETTERS[pc];
    if (value != NO_SCORE) format_value_cell(value, &board[y + 2][x + 2]);
}

// While a flag is set, ensure_accumulators keeps the sums as they are, so both must be cleared
// after each change of the copy's pieces.
void clear_computed(Position& pos) {
    pos.state()->accumulator.computed[WHITE] = false;
    pos.state()->accumulator.computed[BLACK] = false;
}

}  // namespace

int32_t report_network_value(const Position& pos) {
    NNUE::ensure_accumulators(pos);
    const int bucket = NNUE::output_bucket(pos);
    const Accumulator& acc = pos.state()->accumulator;
    const int32_t psqt = NNUE::psqt_term(acc, pos.side_to_move(), bucket);
    alignas(64) uint8_t features[ACCUMULATOR_SIZE];
    NNUE::transform_features(acc, pos.side_to_move(), features);
    const int32_t positional = NNUE::layer_stacks[bucket]->propagate(features);
    const int32_t v = int32_t((int64_t(psqt) + positional) / 16);
    return pos.side_to_move() == WHITE ? v : -v;
}

// Writes exactly five characters and no terminator, giving up decimals as the value grows: 100
// centipawns read +1.00, 1234 read +12.3, and 12345 read +123 with a trailing space.
void format_value_cell(int32_t v, char* cell) {
    if (v == 0) {
        std::copy_n(" 0.00", 5, cell);
        return;
    }
    cell[0] = v < 0 ? '-' : '+';
    const int32_t cp = std::abs(to_centipawns(v));
    auto digit = [](int32_t d) { return char('0' + d % 10); };
    if (cp < 1000) {
        cell[1] = digit(cp / 100);
        cell[2] = '.';
        cell[3] = digit(cp / 10);
        cell[4] = digit(cp);
    } else if (cp < 10000) {
        cell[1] = digit(cp / 1000);
        cell[2] = digit(cp / 100);
        cell[3] = '.';
        cell[4] = digit(cp / 10);
    } else {
        cell[1] = digit(cp / 10000);
        cell[2] = digit(cp / 1000);
        cell[3] = digit(cp / 100);
        cell[4] = ' ';
    }
}

void print_value_pawns(int32_t v, std::ostream& os) {
    // The sign comes from v itself, so a value that truncates to zero centipawns still shows its
    // side: -1 prints a minus before 0.00.
    os << (v < 0 ? '-' : v > 0 ? '+' : ' ');
    os << std::fixed << std::setprecision(2) << std::setw(6) << std::abs(0.01 * to_centipawns(v));
}

void print_eval_report(const Position& pos, bool chess960, const std::string& eval_file,
                       EvalContext* main_thread_context) {
    // Holds the state that copy is set up with, so it has to outlive copy.
    StateList states(1);
    Position copy;
    copy.set_from_fen(pos.to_fen(), chess960, &states.back(), pos.owner());

    NNUE::verify_network(eval_file);

    std::ostream& out = sync_output_begin();
    out << "\n";
    if (copy.checkers()) {
        out << "Final evaluation: none (in check)" << std::endl;
        // Each way out has to close the output section, this early one too.
        sync_output_end(out);
        return;
    }
    if (main_thread_context) {
        main_thread_context->best_value = 0;
        main_thread_context->root_material_balance = 0;
        main_thread_context->optimism[WHITE] = main_thread_context->optimism[BLACK] = 0;
        main_thread_context->rating_bonus[WHITE] = main_thread_context->rating_bonus[BLACK] = 0;
    }
    EvalContext neutral;
    neutral.best_value = 0;

    std::ostringstream outer;
    outer << std::fixed << std::setprecision(2) << std::noshowpos;
    outer << "\n";

    std::ostringstream part;
    char board[BOARD_ROWS][BOARD_COLUMNS];
    for (auto& row : board) std::fill(std::begin(row), std::end(row), ' ');
    const int32_t base = report_network_value(copy);
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            const Square s = make_square(f, r);
            const Piece pc = copy.piece_on(s);
            int32_t value = NO_SCORE;
            // Kings stay on the board because the feature indices need the square of each side's
            // king.
            if (pc != NO_PIECE && type_of(pc) != KING) {
                copy.remove_piece(s);
                clear_computed(copy);
                // The value is what White's score loses without the piece. The bucket can change
                // with it: going from 29 pieces to 28 switches from bucket 7 to 6.
                value = base - report_network_value(copy);
                copy.put_piece(pc, s);
                clear_computed(copy);
            }
            draw_cell(board, s, pc, value);
        }
    part << " NNUE derived piece values:\n";
    for (const auto& row : board) part << std::string(row, BOARD_COLUMNS) << "\n";
    part << "\n";

    NNUE::ensure_accumulators(copy);
    const Accumulator& acc = copy.state()->accumulator;
    const Color us = copy.side_to_move();
    alignas(64) uint8_t features[ACCUMULATOR_SIZE];
    NNUE::transform_features(acc, us, features);
    int32_t bucket_psqt[PSQT_BUCKETS] = {}, bucket_positional[PSQT_BUCKETS] = {};
    for (int b = 0; b < PSQT_BUCKETS; ++b) {
        bucket_psqt[b] = int32_t(uint32_t(acc.psqt[us][b]) - uint32_t(acc.psqt[us ^ 1][b])) / 32;
        // Each part is divided on its own, so a total can differ slightly from
        // report_network_value, which divides the sum once: parts of 24 and 24 give 1 + 1 here,
        // but 48 / 16 = 3 there.
        bucket_positional[b] = NNUE::layer_stacks[b]->propagate(features) / 16;
    }
    const int used = NNUE::output_bucket(copy);
    const char* separator = "+------------+------------+------------+------------+\n";
    part << " NNUE network contributions " << (us == WHITE ? "(White to move)" : "(Black to move)") << "\n";
    part << separator << "|   Bucket   |  Material  | Positional |   Total    |\n"
         << "|            |   (PSQT)   |  (Layers)  |            |\n"
         << separator;
    for (int b = 0; b < PSQT_BUCKETS; ++b) {
        part << "|  " << b << "        "
             << " |  ";
        print_value_pawns(bucket_psqt[b], part);
        part << "  "
             << " |  ";
        print_value_pawns(bucket_positional[b], part);
        part << "  "
             << " |  ";
        print_value_pawns(bucket_psqt[b] + bucket_positional[b], part);
        part << "  "
             << " |";
        if (b == used) part << " <-- this bucket is used";
        part << "\n";
    }
    part << separator;

    outer << part.str() << "\n";
    outer << std::showpos;
    outer << "NNUE evaluation        " << 0.01 * to_centipawns(report_network_value(copy))
          << " (white side)\n";
    const Value final_value = evaluate_position(copy, neutral);
    outer << "Final evaluation       " << 0.01 * to_centipawns(us == WHITE ? final_value : -final_value)
          << " (white side)"
          << " [with scaled NNUE, ...]"
          << "\n";

    out << outer.str() << std::endl;
    sync_output_end(out);
}

}  // namespace Tavrek::Eval
