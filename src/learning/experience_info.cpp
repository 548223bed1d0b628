/*
 * Prints whole lines of text, each while a SyncOutput object lives, and flushes them at once
 * through std::endl.
 */
#include "learning/experience_info.h"

#include "platform/output_lock.h"

namespace Tavrek::Experience {

void print_info(const std::string& text) {
    SyncOutput out;
    out.stream() << "info string " + text << std::endl;
}

void print_text(const std::string& text) {
    SyncOutput out;
    out.stream() << text << std::endl;
}

}  // namespace Tavrek::Experience
