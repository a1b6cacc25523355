// Verification in child processes: a recording from outside is replayed by
// the verifier program (kadrix-verify), never inside the server, in a
// private folder removed after, with limits on CPU time, memory, wall time
// and files; at most one child per worker, behind a bounded queue.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

struct VerifyLimits {
  int cpu_seconds = 10;
  int wall_seconds = 20;
  int64_t memory_mb = 512;  // 0: none (the sanitizers' builds reserve terabytes)
  int64_t file_mb = 8;
};

struct Verdict {
  enum class Kind { Verified, Refused, NoRecording, Broke } kind = Kind::Broke;
  std::string message;  // for the player
  nlohmann::json report;  // the verifier's answer (header, claim, version)
  double cpu_seconds = 0;  // the child's
};

// Replays `recording` with the verifier program at `verifier`, in a folder
// made under `scratch`.
Verdict run_verifier(const std::string& verifier, const std::string& recording,
                     const std::string& scratch, const VerifyLimits& limits);

// Workers that run jobs, with room for `capacity` jobs waiting.
class VerifyQueue {
 public:
  VerifyQueue(int workers, int capacity);
  ~VerifyQueue();
  // False when every worker is busy and the queue is full.
  bool submit(std::function<void()> job);
  int workers() const { return static_cast<int>(threads_.size()); }

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  int capacity_;
  int idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
