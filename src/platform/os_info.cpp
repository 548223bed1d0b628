/*
 * Joins the sysname and release fields of uname with one space, or gives sysname alone when
 * release is empty.
 */
#include "platform/os_info.h"

#include <sys/utsname.h>

namespace Tavrek {

std::string os_name() {
    struct utsname info {};
    if (uname(&info) != 0) return std::string();
    std::string name = info.sysname;
    if (info.release[0] != '\0') name += std::string(" ") + info.release;
    return name;
}

}  // namespace Tavrek
