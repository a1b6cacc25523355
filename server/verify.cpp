/*
 * Replays a recording in a forked, resource-limited child and turns its exit status and the JSON
 * on its standard output into a Verdict. run_verifier makes a private folder, forks, reads the
 * pipe until it ends or the deadline passes, reaps the child and only then judges. The verdict
 * stays Broke unless exit code and answer agree. Separately, the queue's workers share the jobs,
 * the idle count and the stop flag under one mutex, and run each job outside it.
 */
#include "verify.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

std::string signal_text(int sig) {
  switch (sig) {
    case SIGXCPU:
      return "it used up its CPU time";
    case SIGKILL:
      return "it was stopped";
    case SIGSEGV:
    case SIGBUS:
      return "it crashed";
    case SIGABRT:
      return "it aborted (out of memory?)";
    case SIGXFSZ:
      return "it wrote too much";
    default:
      return std::string("signal ") + std::to_string(sig);
  }
}

// O_EXCL makes an existing path a failure. The close counts too, as some file systems report a
// failed write only there.
bool write_all(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0;
}

// Soft and hard limit are set together, so an unprivileged program cannot raise its own limit
// again after execve.
void limit(int resource, rlim_t value) {
  const rlimit r{value, value};
  setrlimit(resource, &r);
}

}  // namespace

Verdict run_verifier(const std::string& verifier, const std::string& recording,
                     const std::string& scratch, const VerifyLimits& limits) {
  Verdict verdict;
  // mkdtemp replaces the six X in place, so from here on `folder` holds the real path.
  std::string folder = scratch + "/verify-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    verdict.message = std::string("no folder to verify in: ") + std::strerror(errno);
    return verdict;
  }
  // Removes the folder on every later return. The child leaves through execve or _exit, so it
  // never runs this destructor.
  struct Remove {
    std::string path;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } remove{folder};
  const std::string file = folder + "/game.rec";
  if (!write_all(file, recording)) {
    verdict.message = "the recording could not be put where the verifier reads it";
    return verdict;
  }

  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a child of a threaded process.
  int out[2];
  // Close-on-exec keeps the write end out of programs started by other threads; a copy held there
  // would delay the end of output.
  if (pipe2(out, O_CLOEXEC) != 0) {
    verdict.message = "no pipe for the verifier";
    return verdict;
  }
  const std::string tmpdir = "TMPDIR=" + folder;
  char* const argv[] = {const_cast<char*>(verifier.c_str()), const_cast<char*>("game.rec"),
                        nullptr};
  char* const envp[] = {const_cast<char*>(tmpdir.c_str()), const_cast<char*>("LC_ALL=C"),
                        const_cast<char*>("PATH=/usr/bin:/bin"),
                        nullptr};
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A process group of its own lets the parent's kill(-pid) reach the child's descendants too.
    setpgid(0, 0);
    dup2(null_fd, STDIN_FILENO);
    // dup2's copies lack the close-on-exec flag, so they survive execve.
    dup2(out[1], STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    syscall(SYS_close_range, 3U, ~0U, 0U);
    if (chdir(folder.c_str()) != 0) _exit(127);
    limit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpu_seconds));
    // The sanitizers' builds reserve terabytes of address space and start
    // threads of their own: no memory or process limit for them.
    if (limits.memory_mb > 0) {
      // Megabytes to bytes: 512 << 20 is 536870912.
      limit(RLIMIT_AS, static_cast<rlim_t>(limits.memory_mb) << 20);
      limit(RLIMIT_NPROC, 0);
    }
    limit(RLIMIT_FSIZE, static_cast<rlim_t>(limits.file_mb) << 20);
    limit(RLIMIT_NOFILE, 32);
    limit(RLIMIT_CORE, 0);
    execve(verifier.c_str(), argv, envp);
    _exit(127);
  }
  // While the parent held this end open, read would never report the end of output.
  close(out[1]);
  if (null_fd >= 0) close(null_fd);
  if (pid < 0) {
    close(out[0]);
    verdict.message = "no verifier could be started";
    return verdict;
  }

  std::string answer;
  bool late = false;
  const auto deadline = started + std::chrono::seconds(limits.wall_seconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(out[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past the cap the output is still read but dropped, so the child does not block on a full
    // pipe.
    if (answer.size() < 256 * 1024) answer.append(chunk, static_cast<size_t>(n));
  }
  close(out[0]);
  // The second kill covers a child that has not yet reached setpgid.
  if (late) kill(-pid, SIGKILL), kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  verdict.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

  // Tested before the signal, or the parent's own SIGKILL would be reported as a broken replay.
  if (late) {
    verdict.message = "the replay took longer than " + std::to_string(limits.wall_seconds) +
                      " s and was stopped";
    return verdict;
  }
  if (WIFSIGNALED(status)) {
    verdict.message = "the replay broke off: " + signal_text(WTERMSIG(status));
    return verdict;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  try {
    verdict.report = nlohmann::json::parse(answer);
  } catch (const nlohmann::json::exception&) {
    verdict.message = "the replay broke off without an answer (status " + std::to_string(code) + ")";
    return verdict;
  }
  verdict.message = verdict.report.value("message", std::string());
  const std::string said = verdict.report.value("verdict", std::string());
  // Code and word must match: exit 0 with "refused" stays Broke.
  if (code == 0 && said == "verified") {
    verdict.kind = Verdict::Kind::Verified;
  } else if (code == 1 && said == "refused") {
    verdict.kind = Verdict::Kind::Refused;
  } else if (code == 2 && said == "no-recording") {
    verdict.kind = Verdict::Kind::NoRecording;
  } else {
    verdict.message = "the replay broke off (status " + std::to_string(code) + ")";
  }
  return verdict;
}

VerifyQueue::VerifyQueue(int workers, int capacity) : capacity_(capacity) {
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

// Jobs already queued still run, since a worker returns only once the queue is empty; the joins
// wait for them.
VerifyQueue::~VerifyQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool VerifyQueue::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    // A job waits only when no worker is free to take it.
    const int waiting = static_cast<int>(jobs_.size()) - idle_;
    // With capacity 2 and 3 idle workers, 4 queued jobs give 1 waiting and one more is accepted; 5
    // give 2 and it is refused.
    if (waiting >= capacity_) return false;
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
  return true;
}

void VerifyQueue::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // A woken worker counts as idle until it holds the lock again, and takes its job under that
      // same lock, so submit's difference stays right.
      --idle_;
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // An exception escaping the job would end the whole process.
    job();
  }
}
