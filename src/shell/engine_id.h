// The engine's name, version and author credit as the banner and the "uci"
// reply show them.
#pragma once

#include <string>

namespace Tavrek {

// uci_form: "Varkon v3 " + "\n" + "id author " + credit, the two lines that
// follow "id name " in the "uci" reply. Otherwise the banner form:
// "Varkon v3  by " + credit.
std::string engine_id_text(bool uci_form);

}  // namespace Tavrek
