/*
 * Links the experience store to the option table and lists what the store holds for a position.
 * The store gets its callbacks first and is then initialised from the current options. For a
 * listing, show_experience waits until nothing else uses the store, then passes the locked output
 * to write_experience_listing, which finds, rates, sorts and prints the moves.
 */
#include "shell/experience_commands.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_print.h"
#include "board/move_text.h"
#include "learning/experience_quality.h"
#include "learning/experience_store.h"
#include "platform/output_lock.h"
#include "search/uci_text.h"
#include "shell/command_input.h"
#include "shell/options.h"
#include "shell/program_paths.h"
#include "syzygy/probe.h"

namespace Tavrek {

void connect_experience_options() {
    // The option is looked up at each call, so a later change to it is seen without connecting
    // again.
    Experience::readonly_option = [] { return option_by_name("Experience Readonly").as_int() != 0; };
    Experience::resolve_file_name = resolve_engine_path;
}

void apply_experience_options() {
    Experience::init(option_by_name("Experience Enabled").as_int() != 0,
                     option_by_name("Experience File").value());
}

void write_experience_listing(std::ostream& out, Position& pos, bool extended, int importance,
                              const TablebaseProbes* tablebases) {
    // Text gathers in a local stream, so the alignment and fill set below never stick to the
    // caller's stream.
    std::ostringstream os;
    print_board(os, pos, tablebases) << "\n";
    os << "Experience: ";

    const Experience::ExperienceEntry* head = Experience::find_entries(pos.rule50_adjusted_key());
    if (!head) {
        out << os.str() << "No experience data found for this position" << std::endl;
        return;
    }

    // Holds pointers into the store's linked list, not copies: the store must stay unchanged until
    // the last line is formatted.
    std::vector<Experience::RatedEntry> rated;
    for (const Experience::ExperienceEntry* e = head; e; e = e->next)
        rated.push_back({e, Experience::line_quality(*e, pos, importance).quality});
    Experience::sort_best_first(rated);

    os << "\n" << std::left << std::setfill(' ');
    int number = 0;
    for (const Experience::RatedEntry& r : rated) {
        const Experience::ExperienceEntry& e = *r.entry;
        // A width lasts for one field only and is set again before each; move 3 starts as "3 : ".
        os << std::setw(2) << ++number << ": " << std::setw(5)
           << UCI::format_move(Experience::entry_move(e), pos.is_chess960()) << ", depth: " << std::setw(2)
           << e.depth << ", eval: " << std::setw(6) << UCI::format_score(e.value);
        if (extended)
            os << ", count: " << std::setw(6) << e.count << ", quality: " << std::setw(6)
               << (r.quality == NO_SCORE ? std::string("N/A") : std::to_string(r.quality));
        os << "\n";
    }
    out << os.str() << "\n" << std::flush;
}

void show_experience(Position& pos, bool extended) {
    // The listing makes moves on the position and reads the store, which the
    // end of a search writes: it waits for both to be idle.
    wait_for_idle_search();
    Experience::wait_for_store_load();
    const int importance = option_by_name("Experience Book Eval Importance").as_int();
    const TablebaseProbes tablebases = Syzygy::board_printout_probes();
    // Locked only after both waits, so a search still finishing can print its last lines.
    SyncOutput out;
    write_experience_listing(out.stream(), pos, extended, importance, &tablebases);
}

}  // namespace Tavrek
