// The engine's configuration: one table of UCI options. "uci" lists it,
// "setoption" changes it, and every subsystem reads a value through
// option_by_name at the moment it needs one. No other file repeats an option's
// name, type, default or range.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

namespace Tavrek {

class Option;

// Called by "setoption" after a value was accepted; never when an option is created.
using OnChange = void (*)(const Option&);

class Option {
public:
    // The default entry: empty texts, type "button", no range, no handler. It is
    // what option_by_name inserts for a name the table does not hold.
    Option() = default;

    static Option string_option(const std::string& text, OnChange handler = nullptr);
    static Option check_option(bool value, OnChange handler = nullptr);
    // The default text is the number printed with "%f" (16 becomes "16.000000").
    static Option spin_option(double value, int32_t min, int32_t max, OnChange handler = nullptr);
    static Option button_option(OnChange handler = nullptr);

    // "spin": the decimal integer at the start of the current value (leading
    // blanks and a sign allowed, 0 when there is none, clamped to 32 bits).
    // Other types: 1 when the current value is exactly "true", else 0.
    int32_t as_int() const;

    const std::string& value() const { return current_value; }

    std::string default_value;
    std::string current_value;
    std::string type = "button";
    int32_t min = 0;
    int32_t max = 0;
    uint64_t insertion_index = 0;
    OnChange on_change = nullptr;
};

// Case-insensitive name order: compare lower-cased characters; a proper prefix
// sorts first. Two names that differ only in case are the same key.
struct OptionNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

using OptionTable = std::map<std::string, Option, OptionNameLess>;

// The global table. It is written only on the command loop's thread while no
// search runs, so search threads read it without a lock.
extern OptionTable options;

// The entry of the name (any case). A name the table does not hold gets a
// default "button" entry inserted; "setoption" cannot change such an entry
// and "uci" never lists it.
Option& option_by_name(const std::string& name);

// Registers the 40 options in listing order. Called once at start-up.
void init_option_table();

// The option lines of the "uci" reply in insertion order, each line beginning
// with "\n" and none ending with one.
void print_option_list(std::ostream& os);

// Applies one "setoption" command; `args` is the rest of the line after the
// word "setoption". Unknown names print "No such option: <name>"; values that
// do not fit the option are dropped silently.
void handle_setoption(std::istream& args);

// Whether `value` is acceptable for `option` (the value rules of "setoption").
bool option_accepts(const Option& option, const std::string& value);

// Blocks until the main search thread is idle. The search subsystem sets it
// when the thread pool exists; while it is null there is no search to wait for.
extern void (*wait_for_search_idle)();

}  // namespace Tavrek
