// The on-change handlers of the option table: each carries an accepted
// "setoption" value into the subsystem that owns it. They run only from
// "setoption", on the command loop's thread, while no search runs.
#pragma once

namespace Tavrek {

class Option;

void on_debug_log_file(const Option& option);
void on_threads_changed(const Option& option);
void on_hash_changed(const Option& option);
void on_clear_hash(const Option& option);
void on_syzygy_path(const Option& option);
void on_book1_file(const Option& option);
void on_book2_file(const Option& option);
void on_experience_enabled(const Option& option);
void on_experience_file(const Option& option);

}  // namespace Tavrek
