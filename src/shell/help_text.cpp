/*
 * Supplies the fixed help text and builds a description of how this binary was compiled. The
 * description grows piece by piece in one string, and preprocessor tests pick the words. It
 * therefore reports what the compiler was told to target, not what the processor running the
 * program offers.
 */
#include "shell/help_text.h"

namespace Tavrek {

const char* const HELP_TEXT =
    "\n"
    "Varkon is a chess engine: it analyses chess positions and computes the best move.\n"
    "It is free software, released under the GNU General Public License version 3 or later.\n"
    "It is usually driven by a graphical user interface through the UCI protocol;\n"
    "typed UCI commands on standard input work as well, for example in a terminal.\n"
    "More information is in the README.md file and in the description of the UCI protocol.\n"
    "The files README.md and LICENSE come with the program: its use and terms.\n";

std::string compiler_info_text() {
    std::string s = "\nCompiled by                : ";
#if defined(__clang__)
    // Clang defines __GNUC__ as well, so its test has to come first; with the order reversed a
    // clang build would be reported as g++.
    s += "clang++ " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
         std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
    s += "g++ " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
         std::to_string(__GNUC_PATCHLEVEL__);
#else
    s += "unknown compiler";
#endif
#if defined(__linux__)
    s += " on Linux";
#else
    s += " on unknown system";
#endif
    // The heading starts with the newline that ends the line before it, whichever branches
    // supplied that line's words.
    s += "\nCompilation architecture   : ";
    s += VARKON_ARCH_NAME;
    s += "\nCompilation settings       : 64bit";
#if defined(USE_PEXT)
    s += " BMI2";
#endif
#if defined(USE_AVX2)
    s += " AVX2";
#endif
#if defined(USE_SSE41)
    s += " SSE41";
#endif
    // Every build targets at least SSSE3, SSE2 and POPCNT.
    s += " SSSE3 SSE2";
#if defined(USE_POPCNT)
    s += " POPCNT";
#endif
    s += "\nCompiler __VERSION__ macro : ";
    s += __VERSION__;
    s += "\n";
    return s;
}

}  // namespace Tavrek
