/*
 * Finds programs, starts children with posix_spawn and, in run_process, sees one through to its
 * end. spawn_process resolves the program, prepares pipes, file actions and environment, and hands
 * back the pid with the parent's pipe ends, which the caller must close. run_process gives the
 * child its own process group, serves its three streams from one poll loop and then reaps it, with
 * a single deadline over both stages. Failures to start come back in the result, not as
 * exceptions.
 */
#include "util/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace zephol {

std::optional<std::string> find_program(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) == 0) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The bound is inclusive so that an empty last entry counts: for "/bin:" start reaches 5, the
  // size, and the empty entry becomes the current folder.
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string dir = p.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string full = dir + "/" + name;
    struct stat st;
    // The regular-file test matters because folders usually carry execute permission too and would
    // pass access.
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
      return full;
    start = end + 1;
  }
  return std::nullopt;
}

namespace {

// Overridden names are left out of the copy, then added back if they have a value, so nullopt
// removes a variable. With A=1, B=1, C=3 inherited, {A: nullopt, B: "2"} gives C=3, B=2.
std::vector<std::string> build_env(const std::map<std::string, std::optional<std::string>>& over) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string kv = *e;
    std::string key = kv.substr(0, kv.find('='));
    if (over.count(key)) continue;
    out.push_back(kv);
  }
  for (const auto& [k, v] : over) {
    if (v) out.push_back(k + "=" + *v);
  }
  return out;
}

struct Pipe {
  // -1 marks an end as closed or never opened, so close_both can run at any stage and more than
  // once.
  int fd[2] = {-1, -1};
  // The flag is set as the pipe is made, so a child started by another thread at that moment does
  // not keep an end open and hold back end-of-file.
  bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
  void close_both() {
    for (int& f : fd)
      if (f >= 0) { ::close(f); f = -1; }
  }
};

}  // namespace

SpawnResult spawn_process(const std::vector<std::string>& argv, const SpawnOptions& options) {
  SpawnResult result;
  if (argv.empty()) {
    result.error = EINVAL;
    return result;
  }
  auto program = find_program(argv[0]);
  if (!program) {
    result.error = ENOENT;
    return result;
  }
  Pipe in, out, err;
  if (options.pipes && (!in.open() || !out.open() || !err.open())) {
    // Read before close_both, which may change errno.
    result.error = errno;
    in.close_both(); out.close_both(); err.close_both();
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.pipes) {
    // The copies made by dup2 do not carry close-on-exec, so 0, 1 and 2 survive the exec while the
    // original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  }
  // dup2 onto itself clears close-on-exec in the child only.
  for (int fd : options.inherit_fds)
    if (fd > 2) posix_spawn_file_actions_adddup2(&actions, fd, fd);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  short flags = POSIX_SPAWN_SETSIGDEF;
  if (options.own_process_group) {
    // Group 0 means a new group whose id is the child's pid, which is what lets run_process signal
    // the group as -pid.
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so without this a child of a parent that ignores
  // SIGPIPE would start out ignoring it too.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, flags);

  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  std::vector<std::string> env_strings = build_env(options.env);
  std::vector<char*> cenv;
  // These point into env_strings, which must neither change nor go away before posix_spawn
  // returns.
  for (auto& e : env_strings) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  pid_t pid = -1;
  // The error number is the return value, not errno. The child sees argv[0] as the caller wrote
  // it, while the resolved path selects the file.
  int rc = posix_spawn(&pid, program->c_str(), &actions, &attr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child's ends stay with the child only.
  for (int* fd : {&in.fd[0], &out.fd[1], &err.fd[1]})
    if (*fd >= 0) { ::close(*fd); *fd = -1; }
  if (rc != 0) {
    in.close_both(); out.close_both(); err.close_both();
    result.error = rc;
    return result;
  }
  // Without pipes the three descriptors are -1.
  result.process = {pid, in.fd[1], out.fd[0], err.fd[0]};
  return result;
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  if (argv.empty()) return result;
  SpawnOptions spawn;
  spawn.own_process_group = true;  // a time-out stops the child and whatever it started
  spawn.cwd = options.cwd;
  spawn.env = options.env;
  spawn.inherit_fds = options.inherit_fds;
  SpawnResult started = spawn_process(argv, spawn);
  // ENOENT can also come from posix_spawn, for example for a missing working folder, so a second
  // lookup decides whether the command itself is what was not found.
  if (started.error == ENOENT && !find_program(argv[0])) {
    result.err = argv[0] + ": command not found";
    return result;
  }
  if (started.error != 0) {
    result.err = argv[0] + ": " + std::strerror(started.error);
    return result;
  }
  const pid_t pid = started.process.pid;
  result.started = true;

  int in_fd = started.process.stdin_fd;
  size_t in_off = 0;
  // With no input the child gets end-of-file at once. Otherwise writes must not block: a child
  // that fills its output pipe before reading its input would leave both sides waiting.
  if (options.stdin_data.empty()) { ::close(in_fd); in_fd = -1; }
  else ::fcntl(in_fd, F_SETFL, O_NONBLOCK);
  int out_fd = started.process.stdout_fd, err_fd = started.process.stderr_fd;
  auto deadline = std::chrono::steady_clock::now() + options.timeout;
  char buf[65536];
  while (out_fd >= 0 || err_fd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) { result.timed_out = true; break; }
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    // Watched only while input remains. The loop condition looks at the two outputs alone, so
    // unsent input does not prolong it.
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    // With 2500 ms left, one poll waits at most 1000, and the remainder is worked out afresh on
    // each turn.
    int pr = ::poll(fds, n, static_cast<int>(std::min<long>(left.count(), 1000)));
    if (pr < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_fd) {
        ssize_t w = ::write(in_fd, options.stdin_data.data() + in_off,
                            options.stdin_data.size() - in_off);
        if (w > 0) in_off += static_cast<size_t>(w);
        // On a lasting error, such as EPIPE after the child closed its input, the rest counts as
        // sent so that the next line closes the pipe; output is still collected.
        if (w < 0 && errno != EAGAIN && errno != EINTR) in_off = options.stdin_data.size();
        if (in_off >= options.stdin_data.size()) { ::close(in_fd); in_fd = -1; }
        continue;
      }
      ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      if (r > 0) {
        (fds[i].fd == out_fd ? result.out : result.err).append(buf, static_cast<size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        int& which = fds[i].fd == out_fd ? out_fd : err_fd;
        ::close(which);
        // Takes the stream out of the next poll set; the loop ends once both are -1.
        which = -1;
      }
    }
  }
  // Ends may still be open here after a time-out, a failed poll, or a child that closed its output
  // without reading all its input.
  if (in_fd >= 0) ::close(in_fd);
  if (out_fd >= 0) ::close(out_fd);
  if (err_fd >= 0) ::close(err_fd);
  int status = 0;
  // A negative pid signals the whole group, reaching processes the child started that stayed in
  // it. The waitpid then reaps the child so that no zombie remains.
  if (result.timed_out) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return result;
  }
  // Output closed: the child is ending. Wait for it, but not past the deadline.
  while (true) {
    // Does not block, because a child may close its output and keep running; the deadline is
    // checked between tries.
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return result;
    }
    ::usleep(2000);
  }
  // A child ended by a signal has no exit status, so exit_code keeps its initial value.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace zephol
