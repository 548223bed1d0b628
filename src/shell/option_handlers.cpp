// Each handler below either calls into its subsystem or, while that subsystem
// is not part of the build yet, is an empty function left for the subsystem's
// developer to fill; option values are read again at each use, so a change
// that has no handler yet is still seen by later readers.
#include "shell/option_handlers.h"

#include "learning/polyglot_book.h"
#include "search/tt.h"
#include "search/worker_pool.h"
#include "shell/debug_log.h"
#include "shell/experience_commands.h"
#include "shell/options.h"
#include "syzygy/registry.h"

namespace Tavrek {

void on_debug_log_file(const Option& option) { DebugLogger::instance().switch_to(option.value()); }

// Every thread is built anew, also for an unchanged count; "setoption" has
// already waited for the search to end.
void on_threads_changed(const Option& option) {
    worker_pool.resize(size_t(option.as_int()), size_t(option_by_name("Hash").as_int()));
}

// The table is cleared by as many threads as "Threads" asks for.
void on_hash_changed(const Option& option) {
    transposition_table.resize(size_t(option.as_int()), size_t(option_by_name("Threads").as_int()));
}

void on_clear_hash(const Option& option) { new_game_reset(option_by_name("SyzygyPath").value()); }

void on_syzygy_path(const Option& option) { Syzygy::reload(option.value()); }

// The path is used as typed, relative to the working directory; "<empty>" or
// an empty value leaves the book disabled.
void on_book1_file(const Option& option) { book1.init(option.value()); }

void on_book2_file(const Option& option) { book2.init(option.value()); }

void on_experience_enabled(const Option& option) { apply_experience_options(); }

void on_experience_file(const Option& option) { apply_experience_options(); }

}  // namespace Tavrek
