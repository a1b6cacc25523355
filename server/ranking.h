// The ranking's service: the API, the ranking's pages and the game's page,
// over a store and the verifiers.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "http.h"
#include "store.h"
#include "verify.h"

struct RankingConfig {
  std::string web_dir;   // the game's page (the browser build's output)
  std::string verifier;  // kadrix-verify
  std::string scratch;   // where the verifiers' folders are made
  VerifyLimits limits;
  int sends_per_minute = 20;  // per address; 0: no limit
  std::string daily_key;
};

// The day's game: its clock, derived from the date with the secret key, so
// that nobody knows it before the day begins.
int64_t day_clock(const std::string& key, const std::string& day);

class Ranking {
 public:
  Ranking(RankingConfig config, Store& store, VerifyQueue& queue);
  void handle(Request request, Respond respond);

 private:
  void send_game(Request request, const Respond& respond);
  void finish_game(const std::string& body, const std::string& hash, const Respond& respond);
  Response entry(const std::string& id, bool recording);
  Response board_json(const Board& board);
  Response board_page(const Board& board);
  Response day();
  Response file(const std::string& path);
  bool allowed(const std::string& address, int& retry_after);

  RankingConfig config_;
  Store& store_;
  VerifyQueue& queue_;
  std::mutex rate_mutex_;
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point at;
  };
  std::unordered_map<std::string, Bucket> buckets_;
};

// The entry as the API gives it.
std::string entry_json(const Entry& entry);
