#include "shell/options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/output_lock.h"
#include "platform/terminal.h"
#include "shell/option_handlers.h"

namespace Tavrek {

OptionTable options;
void (*wait_for_search_idle)() = nullptr;

namespace {

// Gives each registered option its place in the "uci" listing.
uint64_t insertion_counter = 0;

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The decimal integer at the start of `text` as a spin option's reader sees
// it, saturated to 64 bits so that an absurdly long run of digits stays
// comparable with the option's range.
int64_t leading_integer(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        n = n > (INT64_MAX - digit) / 10 ? INT64_MAX : n * 10 + digit;
    }
    return negative ? -n : n;
}

// The number that "setoption" must check is the one the readers will use,
// which is Option::as_int, the leading integer. Reading the text as a number
// and comparing that with the range alone would accept "nan" (no comparison
// fails), "0.5e1" or "0x10" (in range, yet read as 0) and "1e3" (read as 1),
// so the text must also denote its own leading integer: its value truncated
// must equal that integer. Double precision keeps every 32-bit bound exact.
bool spin_accepts(const Option& option, const std::string& value) {
    const char* begin = value.c_str();
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(number)) return false;
    if (number < option.min || number > option.max) return false;
    return std::trunc(number) == static_cast<double>(leading_integer(value));
}

bool combo_accepts(const Option& option, const std::string& value) {
    if (value == "var") return false;
    std::istringstream words(option.default_value);
    std::string word;
    while (words >> word)
        if (equal_ignoring_case(word, value)) return true;
    return false;
}

void register_option(const std::string& name, const Option& option) {
    Option& entry = options[name];
    entry = option;
    entry.insertion_index = insertion_counter++;
}

}  // namespace

Option Option::string_option(const std::string& text, OnChange handler) {
    Option o;
    o.default_value = o.current_value = text;
    o.type = "string";
    o.on_change = handler;
    return o;
}

Option Option::check_option(bool value, OnChange handler) {
    Option o;
    o.default_value = o.current_value = value ? "true" : "false";
    o.type = "check";
    o.on_change = handler;
    return o;
}

Option Option::spin_option(double value, int32_t min, int32_t max, OnChange handler) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    Option o;
    o.default_value = o.current_value = text;
    o.type = "spin";
    o.min = min;
    o.max = max;
    o.on_change = handler;
    return o;
}

Option Option::button_option(OnChange handler) {
    Option o;
    o.on_change = handler;
    return o;
}

int32_t Option::as_int() const {
    if (type != "spin") return current_value == "true" ? 1 : 0;
    const int64_t n = leading_integer(current_value);
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

bool OptionNameLess::operator()(const std::string& a, const std::string& b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char ca = lower(a[i]), cb = lower(b[i]);
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

Option& option_by_name(const std::string& name) { return options.try_emplace(name).first->second; }

void init_option_table() {
    // Starting from an empty table keeps the insertion indices 0..39 even if
    // the table is rebuilt.
    options.clear();
    insertion_counter = 0;

    using O = Option;
    // clang-format off
    register_option("Debug Log File",                 O::string_option("", on_debug_log_file));
    register_option("Threads",                        O::spin_option(1, 1, 1024, on_threads_changed));
    register_option("Hash",                           O::spin_option(16, 1, 33554432, on_hash_changed));
    register_option("Clear Hash",                     O::button_option(on_clear_hash));
    register_option("Ponder",                         O::check_option(false));
    register_option("MultiPV",                        O::spin_option(1, 1, 500));
    register_option("Skill Level",                    O::spin_option(20, 0, 20));
    register_option("Move Overhead",                  O::spin_option(10, 0, 5000));
    register_option("Slow Mover",                     O::spin_option(100, 10, 1000));
    register_option("Minimum Thinking Time",          O::spin_option(0, 0, 5000));
    register_option("nodestime",                      O::spin_option(0, 0, 10000));
    register_option("UCI_Chess960",                   O::check_option(false));
    register_option("UCI_AnalyseMode",                O::check_option(false));
    register_option("UCI_LimitStrength",              O::check_option(false));
    register_option("UCI_Elo",                        O::spin_option(1320, 1320, 3190));
    register_option("UCI_ShowWDL",                    O::check_option(false));
    register_option("RatingAdv",                      O::spin_option(0, -10000, 10000));
    register_option("SyzygyPath",                     O::string_option("<empty>", on_syzygy_path));
    register_option("SyzygyProbeDepth",               O::spin_option(1, 1, 100));
    register_option("Syzygy50MoveRule",               O::check_option(true));
    register_option("SyzygyProbeLimit",               O::spin_option(7, 0, 7));
    register_option("Book1",                          O::check_option(true));
    register_option("Book1 File",                     O::string_option("Kelvo.bin", on_book1_file));
    register_option("Book1 BestBookMove",             O::check_option(false));
    register_option("Book1 Depth",                    O::spin_option(100, 1, 200));
    register_option("Book2",                          O::check_option(true));
    register_option("Book2 File",                     O::string_option("Drisa.bin", on_book2_file));
    register_option("Book2 BestBookMove",             O::check_option(false));
    register_option("Book2 Depth",                    O::spin_option(100, 1, 200));
    register_option("Experience Enabled",             O::check_option(true, on_experience_enabled));
    register_option("Experience File",                O::string_option("Varkon.exp", on_experience_file));
    register_option("Experience Readonly",            O::check_option(false));
    register_option("Experience Book",                O::check_option(true));
    register_option("Experience Book Best Move",      O::check_option(true));
    register_option("Experience Book Eval Importance", O::spin_option(5, 0, 10));
    register_option("Experience Book Min Depth",      O::spin_option(17, 4, 64));
    register_option("Experience Book Max Moves",      O::spin_option(100, 1, 100));
    register_option("Tactical",                       O::spin_option(0, 0, 8));
    register_option("Tactical_Depth",                 O::spin_option(0, 0, 60));
    register_option("Variety",                        O::check_option(false));
    // clang-format on
}

void print_option_list(std::ostream& os) {
    // Walking by insertion index, taking the first entry in name order that
    // holds it, keeps entries inserted by option_by_name (index 0, after
    // "Debug Log File" in name order) out of the listing.
    for (uint64_t i = 0; i < options.size(); ++i) {
        for (const auto& [name, o] : options) {
            if (o.insertion_index != i) continue;
            os << "\noption name " << name << " type " << o.type;
            if (o.type == "string" || o.type == "check" || o.type == "combo")
                os << " default " << o.default_value;
            else if (o.type == "spin")
                os << " default " << static_cast<int32_t>(std::strtof(o.default_value.c_str(), nullptr))
                   << " min " << o.min << " max " << o.max;
            break;
        }
    }
}

bool option_accepts(const Option& option, const std::string& value) {
    if (option.type != "button" && option.type != "string" && value.empty()) return false;
    if (option.type == "check") return value == "true" || value == "false";
    if (option.type == "spin") return spin_accepts(option, value);
    if (option.type == "combo") return combo_accepts(option, value);
    return true;
}

void handle_setoption(std::istream& args) {
    if (wait_for_search_idle) wait_for_search_idle();

    std::string word, name, value;
    args >> word;  // "name"
    while (args >> word && word != "value") name += (name.empty() ? "" : " ") + word;
    while (args >> word) value += (value.empty() ? "" : " ") + word;

    // find, not option_by_name: a mistyped name must not become an entry.
    const auto it = options.find(name);
    if (it == options.end()) {
        SyncOutput out;
        out.stream() << "No such option: " << safe_echo(name) << std::endl;
        return;
    }

    Option& option = it->second;
    if (!option_accepts(option, value)) return;
    if (option.type != "button") option.current_value = value;
    if (option.on_change) option.on_change(option);
}

}  // namespace Tavrek
