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

}  // namespace Tavrek
