// The "eval" report: the value each piece adds, the two output terms of every
// bucket, the network value and the final evaluation.
#pragma once

#include <ostream>
#include <string>

#include "board/position.h"
#include "nnue/evaluate.h"

namespace Tavrek::Eval {

// Prints the report for pos on standard output, holding the output lock while
// it computes. Works on a private copy set up from pos's FEN text (chess960 is
// the "UCI_Chess960" setting); pos, its states and accumulators are left as
// they were. The network is checked first (eval_file is the "EvalFile"
// value), which may end the process. When main_thread_context is given, its
// fields are zeroed as a search start would leave them neutral; the caller
// makes sure the main search thread is idle. A position in check gets one
// line and leaves the context untouched.
void print_eval_report(const Position& pos, bool chess960, const std::string& eval_file,
                       EvalContext* main_thread_context);

// The unblended network value of pos, (psqt + positional) / 16, from white's
// point of view. Brings the accumulators up to date.
int32_t report_network_value(const Position& pos);

// Five characters: a sign and the value in pawns, as compact as the size
// needs (two decimals, one decimal, whole pawns).
void format_value_cell(int32_t v, char* cell);

// A sign character and |v| in pawns, two decimals, right-aligned in 6.
void print_value_pawns(int32_t v, std::ostream& os);

}  // namespace Tavrek::Eval
