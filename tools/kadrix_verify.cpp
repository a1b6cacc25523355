// kadrix-verify: the ranking server's verifier. One recording replayed to
// the ranking it claims, exactly as kadrix-headless --verify does it, with
// the answer written as one JSON object on standard output for a program to
// read:
//
//   kadrix-verify FILE
//   {"verdict":"verified","message":"verified: Bob, score 123, ...",
//    "game":1,"args":["Bob"],"clock":1766224500,"date":"2026-12-20",
//    "claim":{"name":"Bob","name_hex":"426f62","score":123,"level":1,"date":"26/12/20"},
//    "version":"..."}
//
// `verdict`: "verified", "refused" (the replay does not reach the claim, or
// the game was resumed) or "no-recording" (the text is no recording). The
// server runs it in a child process with limits, in a folder of its own.
// Exit status: 0 verified, 1 refused, 2 no recording (as --verify).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "headless_verify.h"
#include "platform/file.h"
#include "platform/recording/recording.h"
#include "platform/sjis.h"

#ifndef KADRIX_VERSION
#define KADRIX_VERSION "unknown"
#endif

namespace {

std::string hex_of(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Everything verify_recording prints, taken from the file it went to.
std::string read_back(int fd) {
  std::string text;
  char chunk[4096];
  lseek(fd, 0, SEEK_SET);
  ssize_t got = 0;
  while ((got = read(fd, chunk, sizeof chunk)) > 0 && text.size() < 65536) {
    text.append(chunk, static_cast<size_t>(got));
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::string prefix = "kadrix-headless: ";
  if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
  return text;
}

int answer(nlohmann::json& out, int json_fd, int status) {
  out["version"] = KADRIX_VERSION;
  const std::string text =
      out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return file_write_all(json_fd, text.data(), text.size()) ? status : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(stderr, "usage: kadrix-verify FILE\n");
    return 2;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", KADRIX_VERSION);
    return 0;
  }
  // The answer goes to the real standard output; what the replay says goes
  // into a scratch file, to become the answer's message.
  const int json_fd = dup(STDOUT_FILENO);
  const char* tmp = std::getenv("TMPDIR");
  std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/kadrix-verify-XXXXXX";
  const int out_fd = mkstemp(scratch.data());
  nlohmann::json out;
  if (json_fd < 0 || out_fd < 0) {
    std::fprintf(stderr, "kadrix-verify: no scratch file\n");
    return 2;
  }
  unlink(scratch.c_str());
  std::fflush(stdout);
  dup2(out_fd, STDOUT_FILENO);
  dup2(out_fd, STDERR_FILENO);

  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  if (!file) {
    out["verdict"] = "no-recording";
    out["message"] = "the recording cannot be read";
    return answer(out, json_fd, 2);
  }
  recording::Recording recording;
  std::string error;
  if (!recording::parse_recording(buffer.str(), recording, error)) {
    out["verdict"] = "no-recording";
    out["message"] = "not a recording: " + error;
    return answer(out, json_fd, 2);
  }
  out["game"] = recording.game;
  out["args"] = nlohmann::json::array();
  for (const std::string& word : recording.arguments) out["args"].push_back(sjis_to_utf8(word));
  out["clock"] = recording.clock ? nlohmann::json(*recording.clock) : nlohmann::json(nullptr);
  if (recording.year) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", *recording.year, *recording.month,
                  *recording.day);
    out["date"] = date;
  } else {
    out["date"] = nullptr;
  }
  if (recording.claim) {
    out["claim"] = {{"name", sjis_to_utf8(recording.claim->name)},
                    {"name_hex", hex_of(recording.claim->name)},
                    {"score", recording.claim->score},
                    {"level", recording.claim->level},
                    {"date", sjis_to_utf8(recording.claim->date)}};
  }
  const int status = verify_recording(recording);
  std::fflush(stdout);
  std::fflush(stderr);
  out["message"] = read_back(out_fd);
  out["verdict"] = status == VERIFY_OK       ? "verified"
                   : status == VERIFY_FAILED ? "refused"
                                             : "no-recording";
  return answer(out, json_fd, status);
}
