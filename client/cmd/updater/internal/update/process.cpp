/*
 * Starts child programs through posix_spawn in two ways: runCaptured waits for the child and
 * collects its output under a deadline, while startDetached returns once the spawn has succeeded.
 * Both build argv with argvOf, give the child /dev/null as standard input and close its
 * descriptors from 3 up. A failed spawn comes back as an Error, whereas a nonzero exit code or a
 * timeout is reported inside ProcessOutput.
 */
#include "update/process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace update {

namespace {

// The pointers borrow the caller's strings, so program and args must stay alive and unchanged
// until posix_spawn returns. The final nullptr ends the list.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

Result<ProcessOutput> runCaptured(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& workingDir, const std::vector<std::string>& env,
                                  const Deadline& deadline)
{
    int pipeFds[2];
    // O_CLOEXEC keeps the pipe ends out of programs spawned by other threads. The dup2 copies on 1
    // and 2 do not carry that flag, so they survive the exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return Error("pipe: " + errnoText(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    // Nothing of this process (its output, the lock) is handed to the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A new group whose id is the child's pid lets kill(-pid) reach its descendants. The empty
    // mask and the default SIGPIPE undo what this process may have blocked or ignored, as both
    // would otherwise carry over the exec.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    auto argv = argvOf(program, args);
    std::vector<char*> envp;
    for (const auto& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return Error("fork/exec " + program + ": " + errnoText(rc));
    }
    ProcessOutput out;
    char buf[4096];
    bool open = true;
    // End-of-file comes only when all holders of the write end have closed it, which is why the
    // parent closed its own copy above. A descendant that keeps the pipe open holds the loop until
    // the deadline.
    while (open) {
        const auto left = deadline.remaining();
        if (left.count() == 0) {
            out.timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        // One poll lasts at most a second: with 2500 ms left it waits 1000, with 300 ms left it
        // waits 300.
        const int wait = left > std::chrono::milliseconds(1000) ? 1000 : static_cast<int>(left.count());
        const int n = ::poll(&p, 1, wait);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            continue;
        }
        const ssize_t r = ::read(pipeFds[0], buf, sizeof buf);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        // Past 1 MiB the output is still read but dropped, so a talkative child does not block on
        // a full pipe. The size is tested before the append, so the kept text can run over by up
        // to 4095 bytes.
        if (r <= 0) {
            open = false;
        } else if (out.output.size() < (1 << 20)) {
            out.output.append(buf, static_cast<size_t>(r));
        }
    }
    ::close(pipeFds[0]);
    if (out.timedOut) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal, such as the SIGKILL above, has no exit code and gets -1.
    if (WIFEXITED(status)) {
        out.exitCode = WEXITSTATUS(status);
    } else {
        out.exitCode = -1;
    }
    // A program whose descendants keep running past its exit is cleaned up with it.
    ::kill(-pid, SIGKILL);
    return out;
}

Error startDetached(const std::string& program, const std::vector<std::string>& args)
{
    auto argv = argvOf(program, args);
    // Like a child started without standard streams: they read and write the null device,
    // and no other descriptor of this process is handed on.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A new session takes the child out of this process group and away from its terminal, so a
    // Ctrl-C aimed at the updater does not reach it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The error number is the return value, not errno. With glibc a failed exec is reported here
    // too, so a missing program is an error at once; what a started program does later is not
    // observed.
    if (rc != 0) {
        return Error("fork/exec " + program + ": " + errnoText(rc));
    }
    return {};
}

}  // namespace update
