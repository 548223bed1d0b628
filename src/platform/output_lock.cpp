#include "platform/output_lock.h"

#include <iostream>

namespace Tavrek {

std::mutex& output_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::ostream& sync_output_begin() {
    output_mutex().lock();
    return std::cout;
}

std::ostream& sync_output_end(std::ostream& os) {
    output_mutex().unlock();
    return os;
}

void print_line(const std::string& text) {
    std::ostream& os = sync_output_begin();
    os << text << std::endl;
    sync_output_end(os);
}

void print_info(const std::string& text) { print_line("info string " + text); }

}  // namespace Tavrek
