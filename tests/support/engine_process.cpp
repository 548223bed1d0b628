/*
 * Starts a child process on three pipes and lets a test talk to it line by line under time limits.
 * Standard output collects in buffer_, from which read_line cuts lines, and standard error
 * collects in err_; fill serves both, so waiting for one stream also empties the other. wait_for
 * and read_all are loops over read_line with one overall deadline. An exit_status_ of -2 means the
 * child has not been reaped yet, which decides whether wait_exit still has to wait and whether the
 * destructor has to kill.
 */
#include "support/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace Tavrek::Test {

namespace {

std::string make_temp_dir() {
    // mkdtemp replaces the trailing X characters in place, so it needs a writable string, which
    // then holds the real name.
    std::string tmpl = (std::filesystem::temp_directory_path() / "varkon-e2e-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

// Reads until nothing is left at the moment. The descriptor must be non-blocking, or the last read
// would wait for the child; a negative one, already closed, is ignored.
void drain(int fd, std::string& into) {
    if (fd < 0) return;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
}

}  // namespace

EngineProcess::EngineProcess(const std::vector<std::string>& args, const std::string& workdir,
                             const std::string& executable, const std::string& input_file,
                             uint64_t address_space_limit) {
    workdir_ = workdir.empty() ? make_temp_dir() : workdir;
    owns_workdir_ = workdir.empty();
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        if (!input_file.empty()) {
            // Opened before the chdir below, so a relative input path counts from the test's own
            // directory.
            const int file = open(input_file.c_str(), O_RDONLY);
            if (file < 0) _exit(126);
            // The file takes the place of the pipe's read end, so the code below treats both kinds
            // of input alike.
            dup2(file, in[0]);
            close(file);
        }
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child must not keep in[1]: holding the write end of its own input, it would never
        // see end of input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (chdir(workdir_.c_str()) != 0) _exit(126);
        // Set before execv, since the limit carries over to the new program image.
        if (address_space_limit) {
            const rlimit limit{rlim_t(address_space_limit), rlim_t(address_space_limit)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        // The engine keeps its experience file beside itself (a bare file
        // name is placed in the directory of the start path), so it is
        // started under a name in its working directory: each test's files
        // stay in the test's own directory.
        std::string start_path = workdir_ + "/" + std::filesystem::path(executable).filename().string();
        std::vector<char*> argv;
        argv.push_back(start_path.data());
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // This runs after the chdir, so a relative executable path would be looked up from
        // workdir_. Status 127 below means the start failed, 126 that the preparation did.
        execv(executable.c_str(), argv.data());
        _exit(127);
    }
    // The parent drops the child's ends; while it held out[1], reading the output could never
    // reach its end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_fd_ = in[1];
    if (!input_file.empty()) close_input();
    out_fd_ = out[0];
    err_fd_ = err[0];
    // drain relies on this. Standard output stays blocking, as fill reads it only after poll has
    // reported it.
    fcntl(err_fd_, F_SETFL, O_NONBLOCK);
    // Writing to a child that has ended then fails with an error, which ends send_raw quietly,
    // instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
}

EngineProcess::~EngineProcess() {
    if (in_fd_ >= 0) close(in_fd_);
    // The child is ended and reaped before its directory is removed, so it can't create files
    // there meanwhile.
    if (exit_status_ == -2 && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
    if (owns_workdir_) {
        // With an error code, remove_all reports failure without throwing, which in a destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(workdir_, ec);
    }
}

void EngineProcess::send(const std::string& line) { send_raw(line + "\n"); }

void EngineProcess::send_raw(const std::string& bytes) {
    size_t done = 0;
    // write may take only part of the bytes, so the loop goes on from done. After close_input the
    // descriptor is -1 and nothing is sent.
    while (in_fd_ >= 0 && done < bytes.size()) {
        ssize_t n = write(in_fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
}

bool EngineProcess::wait_ready() {
    send("isready");
    return wait_for("readyok");
}

void EngineProcess::close_input() {
    if (in_fd_ >= 0) close(in_fd_);
    in_fd_ = -1;
}

// Returns true only when new standard output has reached buffer_. False means the time ran out,
// poll failed or the output closed; out_closed_ tells the last case apart. A timeout of zero still
// polls once.
bool EngineProcess::fill(std::chrono::milliseconds timeout) {
    if (out_closed_) return false;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Standard error is drained too, so a chatty child never blocks on it.
        pollfd pfd[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        int r = poll(pfd, err_fd_ >= 0 ? 2 : 1, int(std::max<long>(0, left.count())));
        if (r <= 0) return false;
        if (pfd[1].revents) drain(err_fd_, err_);
        if (pfd[0].revents) {
            char buf[8192];
            ssize_t n = read(out_fd_, buf, sizeof buf);
            if (n <= 0) {
                out_closed_ = true;
                return false;
            }
            buffer_.append(buf, size_t(n));
            return true;
        }
        // A hung-up descriptor makes poll return at once every time, so it is closed after the
        // drain above to keep the loop from spinning.
        if (pfd[1].revents & (POLLHUP | POLLERR)) {
            close(err_fd_);
            err_fd_ = -1;
        }
    }
}

bool EngineProcess::read_line(std::string& line, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0 || out_closed_) {
            // Output that ends without a newline still yields its last piece as a line. After a
            // mere timeout the piece stays in buffer_ for the next call.
            if (out_closed_ && !buffer_.empty()) {
                line = buffer_;
                buffer_.clear();
                return true;
            }
            return false;
        }
        fill(left);
    }
}

bool EngineProcess::wait_for(const std::string& prefix, std::string* match, std::vector<std::string>* seen,
                             std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0 || !read_line(line, left)) return false;
        // Lines that don't match are consumed as well; without seen they are lost to later reads.
        if (seen) seen->push_back(line);
        if (line.rfind(prefix, 0) == 0) {
            if (match) *match = line;
            return true;
        }
    }
}

std::vector<std::string> EngineProcess::read_all(std::chrono::milliseconds timeout) {
    std::vector<std::string> lines;
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0 || !read_line(line, left)) break;
        lines.push_back(line);
    }
    return lines;
}

int EngineProcess::wait_exit(std::chrono::milliseconds timeout) {
    // A reaped process can't be waited for again, so later calls return the stored status,
    // including -1 after a timeout.
    if (exit_status_ != -2) return exit_status_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Keep the pipes drained so the child never blocks on a full pipe.
        if (!out_closed_) fill(std::chrono::milliseconds(0));
        drain(err_fd_, err_);
        int status = 0;
        rusage usage{};
        // wait4 reports the resource usage of this one child, where getrusage would combine all
        // children waited for.
        pid_t r = wait4(pid_, &status, WNOHANG, &usage);
        if (r == pid_) {
            peak_resident_kb_ = usage.ru_maxrss;
            // Picks up what the child wrote between the drain above and its end.
            drain(err_fd_, err_);
            // A child killed by signal 9 gives 128 + 9 = 137.
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_status_;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exit_status_ = -1;
            return -1;
        }
        usleep(2000);
    }
}

std::string EngineProcess::stderr_text() {
    drain(err_fd_, err_);
    return err_;
}

// A final newline adds no empty line, but empty lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

int run_engine(const std::vector<std::string>& args, const std::string& input, std::string& out,
               std::string* err, std::chrono::milliseconds timeout) {
    EngineProcess engine(args);
    engine.send_raw(input);
    // The end of input lets a child that reads to the end finish, which read_all below waits for.
    engine.close_input();
    auto lines = engine.read_all(timeout);
    // The timeout applies to reading and to exiting separately, so the call may take up to about
    // twice as long.
    int status = engine.wait_exit(timeout);
    out.clear();
    // Each line gets a newline, even a last one that the engine wrote without it.
    for (auto& l : lines) out += l + "\n";
    if (err) *err = engine.stderr_text();
    return status;
}

}  // namespace Tavrek::Test
