// kadrix-server: the world ranking. Every entry is a recording the server
// replayed to the score it claims (in a child process: see verify.h).
//
//   kadrix-server [--port 8080] [--data server-data] [--db postgresql://...]
//   kadrix-server reverify [--data DIR | --db URL]
//
// docs/server.md tells what it serves and how to run it.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "http.h"
#include "ranking.h"
#include "store.h"
#include "util.h"
#include "verify.h"

#ifndef KADRIX_SOURCE_DIR
#define KADRIX_SOURCE_DIR "."
#endif
#ifndef KADRIX_VERIFY_MEMORY_MB
#define KADRIX_VERIFY_MEMORY_MB 512
#endif

namespace {

constexpr const char* USAGE =
    "usage: kadrix-server [serve] [OPTIONS]\n"
    "       kadrix-server reverify [OPTIONS]\n"
    "  --address A        where to listen (default 127.0.0.1)\n"
    "  --port N           (default 8080; 0: any free port, printed)\n"
    "  --data DIR         the data folder: the SQLite database (default server-data/ in the checkout)\n"
    "  --db URL           postgresql://... : the ranking in PostgreSQL instead\n"
    "  --web DIR          the game's page (default build-web/page/ in the checkout)\n"
    "  --verifier PATH    the verifier program (default kadrix-verify beside the server)\n"
    "  --migrations DIR   the numbered migrations (default server/migrations in the checkout)\n"
    "  --verifiers N      verifications at once (default: one per core)\n"
    "  --queue N          verifications waiting at most (default: 4 per verifier)\n"
    "  --sends-per-minute N  per address (default 20; 0: no limit)\n"
    "  --request-seconds N   a request must arrive whole within this time (default 10)\n"
    "  --verify-cpu S, --verify-wall S, --verify-memory MB  the verifier's limits\n"
    "  --user NAME        started as root: the user to become\n";

struct Options {
  std::string command = "serve";
  HttpOptions http;
  std::string data = std::string(KADRIX_SOURCE_DIR) + "/server-data";
  std::string db;
  std::string web = std::string(KADRIX_SOURCE_DIR) + "/build-web/page";
  std::string verifier;
  std::string migrations = std::string(KADRIX_SOURCE_DIR) + "/server/migrations";
  int verifiers = 0;
  // -1 marks "not given", and parse fills it in; 0 cannot be the mark, because --queue 0 is a
  // legal choice.
  int queue = -1;
  int sends_per_minute = 20;
  VerifyLimits limits;
  std::string user;
};

// Status 2 is kept for a wrong command line; the failures further down end with 1.
[[noreturn]] void usage(const std::string& message) {
  std::fprintf(stderr, "kadrix-server: %s\n%s", message.c_str(), USAGE);
  std::exit(2);
}

int number(const std::string& text, int low, int high, const std::string& option) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // An overflow comes back as LONG_MAX or LONG_MIN, outside the ranges asked for here, and the k
  // in "80k" leaves end short of the terminator; both are refused.
  if (text.empty() || *end != '\0' || v < low || v > high) {
    usage(option + " wants a number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return static_cast<int>(v);
}

Options parse(int argc, char** argv) {
  Options o;
  o.limits.memory_mb = KADRIX_VERIFY_MEMORY_MB;
  int i = 1;
  // Only the first word can be a command. With "--port 80" the loop below starts at that same
  // word, and the command stays "serve".
  if (i < argc && (std::strcmp(argv[i], "serve") == 0 || std::strcmp(argv[i], "reverify") == 0)) {
    o.command = argv[i++];
  }
  for (; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::fputs(USAGE, stdout);
      std::exit(0);
    }
    // From here on each option takes a value, so a last word with nothing after it stops here,
    // known or not.
    if (i + 1 >= argc) usage(option == "--" ? "unknown option" : "what does " + option + " take?");
    const std::string value = argv[++i];
    if (option == "--address") {
      o.http.address = value;
    } else if (option == "--port") {
      o.http.port = static_cast<uint16_t>(number(value, 0, 65535, option));
    } else if (option == "--data") {
      o.data = value;
    } else if (option == "--db") {
      o.db = value;
    } else if (option == "--web") {
      o.web = value;
    } else if (option == "--verifier") {
      o.verifier = value;
    } else if (option == "--migrations") {
      o.migrations = value;
    } else if (option == "--verifiers") {
      o.verifiers = number(value, 1, 1024, option);
    } else if (option == "--queue") {
      o.queue = number(value, 0, 100000, option);
    } else if (option == "--sends-per-minute") {
      o.sends_per_minute = number(value, 0, 1000000, option);
    } else if (option == "--request-seconds") {
      o.http.request_seconds = number(value, 1, 3600, option);
    } else if (option == "--verify-cpu") {
      o.limits.cpu_seconds = number(value, 1, 3600, option);
    } else if (option == "--verify-wall") {
      o.limits.wall_seconds = number(value, 1, 3600, option);
    } else if (option == "--verify-memory") {
      o.limits.memory_mb = number(value, 0, 1 << 20, option);
    } else if (option == "--user") {
      o.user = value;
    } else {
      usage("unknown option " + option);
    }
  }
  // hardware_concurrency() may answer 0 when the number is not known, and the max then gives one
  // verifier. The queue's default needs this result: 4 cores make 4 verifiers and 16 waiting.
  if (o.verifiers == 0) o.verifiers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (o.queue < 0) o.queue = 4 * o.verifiers;
  if (o.verifier.empty()) {
    std::error_code ec;
    // The link names the running program, so the verifier is found beside it from whatever folder
    // the server was started. If the link cannot be read, the current folder is tried.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    o.verifier = (ec ? std::filesystem::path(".") : self.parent_path()) / "kadrix-verify";
  }
  return o;
}

// Started as root, the server becomes `user` (after making the data folder
// that user's); without one it refuses.
void drop_root(const Options& o) {
  if (geteuid() != 0) return;
  if (o.user.empty()) {
    std::fprintf(stderr,
                 "kadrix-server: will not serve as root; give --user NAME for the user to become\n");
    std::exit(1);
  }
  const passwd* pw = getpwnam(o.user.c_str());
  // A uid of 0 is refused under whatever name it has, since becoming that user would drop nothing.
  if (!pw || pw->pw_uid == 0) {
    std::fprintf(stderr, "kadrix-server: no user %s to become (other than root)\n", o.user.c_str());
    std::exit(1);
  }
  // Done while still root, which giving a folder to another user needs. With PostgreSQL there is
  // no data folder to hand over.
  if (o.db.empty()) {
    std::filesystem::create_directories(o.data);
    if (chown(o.data.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      std::fprintf(stderr, "kadrix-server: %s cannot be given to %s: %s\n", o.data.c_str(),
                   o.user.c_str(), std::strerror(errno));
      std::exit(1);
    }
  }
  // The order matters: once the uid is changed, the process may no longer change its groups or
  // gid. The last call tries to become root again and has to fail; if it succeeds, the drop was
  // not final and the server stops.
  if (setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0 ||
      setuid(0) == 0) {
    std::fprintf(stderr, "kadrix-server: could not become %s\n", o.user.c_str());
    std::exit(1);
  }
}

std::unique_ptr<Store> open(const Options& o) {
  if (!o.db.empty()) return open_store(o.db);
  // The data folder and everything in it are the server's user's alone: the
  // database holds the daily key.
  std::error_code ec;
  std::filesystem::create_directories(o.data, ec);
  // The mode is set at each start, because create_directories leaves an existing folder's mode as
  // it was. ec is tested first, so errno in the message is chmod's.
  if (ec || chmod(o.data.c_str(), 0700) != 0) {
    throw std::runtime_error("the data folder " + o.data + " cannot be made: " +
                             (ec ? ec.message() : std::strerror(errno)));
  }
  const std::string file = o.data + "/ranking.sqlite";
  auto store = open_sqlite(file);
  return store;
}

// Replays every entry with the current verifier; marks those that no
// longer reach their score. Status 1 when there is any.
int reverify(const Options& o, Store& store, const std::string& scratch) {
  const std::vector<std::string> ids = store.ids();
  // The jobs run on the queue's threads at the same time, so the counters are atomic and the
  // printing has a lock.
  std::atomic<int> still{0}, stale{0};
  std::mutex print;
  {
    // There is room for all the ids at once, because the answer of submit is not looked at below;
    // the 1 keeps the size above zero for an empty store. The block ends the queue before the
    // counters are read, so the totals rely on its destructor having finished the jobs.
    VerifyQueue queue(o.verifiers, static_cast<int>(ids.size()) + 1);
    for (const std::string& id : ids) {
      queue.submit([&, id] {
        const auto entry = store.get(id);
        const auto compressed = store.recording(id);
        // An entry or recording that is not there is passed over and counted in neither total, so
        // the two numbers may add up to less than the number of ids.
        if (!entry || !compressed) return;
        const std::string bytes =
            decompress_bytes(*compressed, static_cast<size_t>(entry->recording_size));
        const Verdict v = run_verifier(o.verifier, bytes, scratch, o.limits);
        const auto claim = v.report.value("claim", nlohmann::json::object());
        // A replay that verifies is not enough: its score, level and name must be those stored.
        // The defaults of -1 make a missing field a mismatch. Names are compared as hex of their
        // Shift-JIS bytes, which needs no conversion.
        const bool same = v.kind == Verdict::Kind::Verified &&
                          claim.value("score", -1) == entry->score &&
                          claim.value("level", -1) == entry->level &&
                          claim.value("name_hex", std::string()) == hex(entry->name_sjis);
        // When the verifier reported no version, as it may after a failure, the entry keeps the
        // one it had.
        const std::string version = v.report.value("version", entry->version);
        if (same) {
          store.mark(id, "verified", "", version);
          ++still;
        } else {
          store.mark(id, "stale", v.message, version);
          ++stale;
          std::lock_guard lock(print);
          std::printf("%s %s %d: %s\n", id.c_str(), entry->name.c_str(), entry->score,
                      v.message.c_str());
        }
      });
    }
  }
  std::printf("%zu entries: %d still reach their score, %d no longer do\n", ids.size(),
              still.load(), stale.load());
  return stale.load() ? 1 : 0;
}

}  // namespace

// The order of the steps matters. The umask is set before anything is created, and root is dropped
// before the scratch folder and the database are made, so that both belong to the user the server
// runs as. The store is opened and migrated before either command uses it.
int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  signal(SIGPIPE, SIG_IGN);
  umask(077);
  drop_root(o);
  if (access(o.verifier.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "kadrix-server: no verifier at %s\n", o.verifier.c_str());
    return 1;
  }
  std::string scratch = (std::filesystem::temp_directory_path() / "kadrix-server-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so the string holds the real path from
  // here on.
  if (mkdtemp(scratch.data()) == nullptr) {
    std::fprintf(stderr, "kadrix-server: no scratch folder: %s\n", std::strerror(errno));
    return 1;
  }
  // Removes the scratch folder on each return from main. It is declared before the queue, so it is
  // destroyed after it, when no job should still be writing there.
  struct RemoveScratch {
    std::string path;
    ~RemoveScratch() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } remove_scratch{scratch};

  std::unique_ptr<Store> store;
  RankingConfig config;
  try {
    store = open(o);
    store->migrate(o.migrations);
    // A new 32-byte key is drawn at each start and offered to the store, but the key used is the
    // one the store returns. The daily clocks follow from it, so another key would change which
    // entries count as daily games.
    config.daily_key = store->daily_key(hex(random_bytes(32)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kadrix-server: %s\n", e.what());
    return 1;
  }
  // Returns before the serving queue is made; reverify has a queue of its own.
  if (o.command == "reverify") return reverify(o, *store, scratch);

  config.web_dir = o.web;
  config.verifier = o.verifier;
  config.scratch = scratch;
  config.limits = o.limits;
  config.sends_per_minute = o.sends_per_minute;
  VerifyQueue queue(o.verifiers, o.queue);
  Ranking ranking(config, *store, queue);
  HttpOptions http = o.http;
  http.handler_threads = std::max(8, o.verifiers);
  try {
    serve_http(
        http, [&](Request request, Respond respond) { ranking.handle(std::move(request), respond); },
        [&](uint16_t port) {
          std::printf("kadrix-server: serving on http://%s:%u/ (%s, %d verifiers)\n",
                      o.http.address.c_str(), port,
                      o.db.empty() ? ("SQLite in " + o.data).c_str() : "PostgreSQL", o.verifiers);
          // Into a pipe or a file stdout is buffered, and a program waiting for the printed port
          // would not see the line without this.
          std::fflush(stdout);
        });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kadrix-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
