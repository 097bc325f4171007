#pragma once
// Starting other programs: always by path with an argument vector, never through a shell,
// and never leaving a zombie behind.
//
// Two shapes serve the engine. A detached start is for tools that run alongside the server
// and may outlive what started them: the tool is a grandchild that the system's init
// process adopts and reaps, so the caller waits only for a middle process that ends at once,
// never for the tool. A child process is for a run the caller watches: it is polled without
// blocking and reaped by whoever holds it.
//
// Either way the new program inherits the server's standard input, output and error, its
// environment and its working folder, and signals the server ignores stay ignored; it
// inherits no other descriptor (a tool that outlives the server must not keep its
// listening socket or its files open), no handler of the server's and no blocked signal.
// The start reports the system's error when the program could not be executed (missing,
// not executable, not a program), not only when the process could not be created.

#include "domain/result.hpp"

#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string>

namespace nuv::engine {

// Why a program could not be started: the system's error number.
struct StartError {
    int error_number = 0;

    // The system's text for the error ("Permission denied").
    std::string message() const;

    friend bool operator==(const StartError&, const StartError&) = default;
};

// Starts `program` with `arguments` (given to it after its own path) detached from the
// server: in a session of its own, not a child of the server. Returns once the program is
// executing or has failed to.
Result<void, StartError> start_detached(const std::filesystem::path& program, std::span<const std::string> arguments);

// A started child process, reaped by its holder.
class ChildProcess {
public:
    // Starts `program` with `arguments` as a child of the server. Returns once the program is
    // executing or has failed to (a child that could not execute is reaped before the
    // error is returned).
    static Result<ChildProcess, StartError> start(const std::filesystem::path& program,
                                                  std::span<const std::string> arguments);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child not yet reaped is waited for here, however long it runs: whoever drops a
    // running child takes on that wait rather than leave a zombie.
    ~ChildProcess();

    // Whether the child has ended, asked without blocking; an ended child is reaped by the
    // question. An error of the question counts as not ended.
    bool has_ended();
    // Waits until the child has ended and reaps it.
    void wait();

    pid_t pid() const { return pid_; }

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}

    pid_t pid_ = -1;  // -1 once reaped
};

}  // namespace nuv::engine
