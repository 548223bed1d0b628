#include "shell/engine_id.h"

namespace Tavrek {

namespace {

// Name and version keep their trailing blank; GUIs that show "id name" as
// sent have always seen it.
constexpr const char* ENGINE_NAME = "Varkon ";
constexpr const char* ENGINE_VERSION = "v3 ";
constexpr const char* AUTHOR_CREDIT = "the Varkon developer team";

}  // namespace

std::string engine_id_text(bool uci_form) {
    std::string text = std::string(ENGINE_NAME) + ENGINE_VERSION;
    text += uci_form ? "\nid author " : " by ";
    text += AUTHOR_CREDIT;
    return text;
}

}  // namespace Tavrek
