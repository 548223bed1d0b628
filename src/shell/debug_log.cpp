#include "shell/debug_log.h"

#include <iostream>

#include "platform/fatal.h"
#include "platform/terminal.h"

namespace Tavrek {

namespace {

bool is_eof(std::streambuf::int_type c) {
    return std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof());
}

}  // namespace

void Tie::log(int_type c, const char* prefix) {
    std::lock_guard<std::mutex> lock(state.mutex);
    // Results are ignored on purpose: a full disk or a closed log must never
    // turn into a failed read or write of the real stream.
    if (state.last_logged_char == '\n') log_buffer->sputn(prefix, 3);
    log_buffer->sputc(traits_type::to_char_type(c));
    state.last_logged_char = c;
}

int Tie::sync() {
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        log_buffer->pubsync();
    }
    return stream_buffer->pubsync();
}

Tie::int_type Tie::underflow() { return stream_buffer->sgetc(); }

Tie::int_type Tie::uflow() {
    const int_type c = stream_buffer->sbumpc();
    // End of input is passed on as such; logging it as a byte would hand the
    // reader a character where the input has ended.
    if (!is_eof(c)) log(c, ">> ");
    return c;
}

Tie::int_type Tie::overflow(int_type c) {
    if (is_eof(c)) return traits_type::not_eof(c);
    const int_type written = stream_buffer->sputc(traits_type::to_char_type(c));
    // Only what reached the real stream is logged, and the caller learns the
    // real stream's result, not the log's.
    if (!is_eof(written)) log(written, "<< ");
    return written;
}

DebugLogger::DebugLogger(std::istream& input, std::ostream& output)
    : in(input),
      out(output),
      input_tie(input.rdbuf(), log_file.rdbuf(), state),
      output_tie(out.rdbuf(), log_file.rdbuf(), state) {}

DebugLogger::~DebugLogger() { switch_to(""); }

DebugLogger& DebugLogger::instance() {
    static DebugLogger logger(std::cin, std::cout);
    return logger;
}

void DebugLogger::switch_to(const std::string& name) {
    if (log_file.is_open()) {
        out.rdbuf(output_tie.stream_buffer);
        in.rdbuf(input_tie.stream_buffer);
        log_file.close();
    }
    if (name.empty()) return;

    log_file.open(name, std::ios::out | std::ios::trunc);
    if (!log_file.is_open()) report_log_open_failure(name);
    in.rdbuf(&input_tie);
    out.rdbuf(&output_tie);
}

void report_log_open_failure(const std::string& name) {
    fatal_exit("Unable to open debug log file " + safe_echo(name));
}

}  // namespace Tavrek
