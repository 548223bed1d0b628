#include "shell/engine.h"

#include <iostream>
#include <string>

#include "board/bitboard.h"
#include "board/position.h"
#include "learning/experience_store.h"
#include "learning/polyglot_book.h"
#include "nnue/network.h"
#include "platform/input_buffer.h"
#include "platform/paths.h"
#include "search/worker_pool.h"
#include "shell/command_input.h"
#include "shell/command_loop.h"
#include "shell/engine_id.h"
#include "shell/experience_commands.h"
#include "shell/options.h"
#include "shell/program_paths.h"
#include "shell/system_info.h"

namespace Tavrek {

int run_engine(int argc, char* argv[]) {
    const std::string start_path = argc > 0 && argv[0] ? argv[0] : "";
    // Standard input is read through a buffer that can tell whether a line is
    // waiting, before the debug log could wrap it.
    standard_input();

    // 1. Where the program was started from.
    set_engine_directory(start_path);

    // 2. Probe the machine, then greet: banner and identification straight
    //    to standard output, as no search thread exists yet.
    probe_system_info();
    print_banner();
    std::cout << engine_id_text(false) << std::endl;

    // 3. The program paths, then the system-information block.
    setup_program_paths(start_path, current_working_directory(), executable_path());
    print_system_info();

    // 4. Options, then the board tables (read-only from here on), then the
    //    experience store, whose file loads on a thread of its own.
    init_option_table();
    init_bitboard_tables();
    init_position_keys();
    connect_experience_options();
    apply_experience_options();

    // 5. The search threads with their table, then a fresh game. From here on
    //    commands that change what a search reads first wait for it to end.
    worker_pool.resize(size_t(option_by_name("Threads").as_int()), size_t(option_by_name("Hash").as_int()));
    // The opening books load between the two, each from its file option.
    book1.init(option_by_name("Book1 File").value());
    book2.init(option_by_name("Book2 File").value());
    new_game_reset(option_by_name("SyzygyPath").value());
    wait_for_search_idle = wait_for_idle_search;

    // 6. The network, silently: the embedded default for the default name,
    //    else the named file in the working or the executable's directory.
    Eval::NNUE::init(option_by_name("EvalFile").value(), binary_directory);

    // 7. The command loop until "quit", end of input or the one-shot command line.
    command_loop(argc, argv);

    // Shut-down: a search the command line started runs to its limit (one that
    // has none, or only a mate, is stopped) and prints its "bestmove"; only
    // then is what it learned saved and the store dropped, and then the
    // threads go.
    finish_search_at_exit();
    Experience::save_pending();
    Experience::destroy_store();
    worker_pool.resize(0, 0);
    return 0;
}

}  // namespace Tavrek
