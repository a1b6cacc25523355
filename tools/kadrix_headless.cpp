// kadrix-headless: the game on a virtual clock with scripted input, for
// tests, for replaying a bug exactly, and for benchmarks and bots.
//
//   kadrix-headless --script play.txt --until 60000 --end last -- /L3 TARO
//   kadrix-headless --replay KADRIX.REC/20261220-101500.rec --end last
//   kadrix-headless --verify KADRIX.REC/20261220-101500-123-Bob.rec
//
// Exit status: the game's own; 3 when the game waits for a typed character
// and the script has none left (or the recording ends); 4 when --until is
// reached; 5 when a replay does not follow its recording; 2 for a bad
// command line, script or recording, or an output file that could not be
// written. --verify: 0 verified, 1 not, 2 no recording.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bot/bot_session.h"
#include "headless_state_json.h"
#include "headless_verify.h"
#ifdef KADRIX_HEADLESS_SEND
#include "ranking_client.h"
#endif
#include "platform/hosts/headless/headless.h"
#include "platform/key_names.h"
#include "platform/recording/journal.h"
#include "platform/recording/recording.h"
#include "round/checks.h"
#include "shell/shell.h"

namespace {

// Turns one command line into one run of the game and the files asked of it. main hands --send and
// --verify to functions of their own; any other run goes from parse_options through loading the
// script or recording, anchoring output paths, entering the game's folder and starting the journal
// and bot, to headless::run or headless::replay, and then to the output files. Options carries the
// choices between these steps. The order matters: inputs are read and output paths made absolute
// before chdir, and outputs are compared with inputs before any output file is opened.
constexpr int STATUS_RUNNER_ERROR = 2;

// Up to the script keys' names (GAME_KEYS).
constexpr const char* USAGE =
    "usage: kadrix-headless [OPTIONS] [--] [GAME ARGUMENTS...]\n"
    "  --script FILE     input timeline; without it no key is ever pressed\n"
    "  --clock SECONDS   what clock_seconds() returns at virtual time 0 (default 0)\n"
    "  --date YYYY-MM-DD what today() returns (default 2000-01-01)\n"
    "  --dir DIR         the game's current directory (default: the runner's own)\n"
    "  --until MS        end the run when the virtual clock reaches MS\n"
    "  --snap MS:PREFIX  (repeatable) when the virtual clock first reaches MS,\n"
    "                    write PREFIX.png, PREFIX.pgm, PREFIX.txt\n"
    "  --end PREFIX      write those three files when the run ends, however it ends\n"
    "  --tones FILE      every tone_on, tone_off and console beep: \"MS on HZ\", \"MS off\",\n"
    "                    \"MS beep\", one a line\n"
    "  --state FILE      when the run ends, every game-state variable as one JSON object\n"
    "  --replay FILE     play a recording (KADRIX.REC/*.rec) again: its input, clock, date\n"
    "                    and game arguments, unless given here\n"
    "  --record FILE     write the journal of this run as a recording\n"
    "  --verify FILE     replay a recording to its ranking, print what it reaches; status\n"
    "                    0 when that is the ranking it claims, 1 when not, 2 no recording\n"
    "  --english         the game's texts in English instead of Japanese (a replay:\n"
    "                    the recording's language unless given here)\n"
    "  --bot SEED        a bot plays, its own chance seeded by SEED; one line per game\n"
    "  --games N         games the bot plays before it quits at the ranking (default 1)\n"
    "  --timedemo        with --bot: no output files, and the run's speed at the end\n"
    "  --send URL FILE   (alone) send a recording to the world ranking at URL, print the\n"
    "                    entry or the refusal; status 0 entered, 1 refused, 2 not reached\n"
    "  --help            this text\n"
    "Script lines: \"MS down KEY...\", \"MS up KEY...\", \"MS type TEXT\"; # starts a comment.\n"
    "Keys: ";
// After the keys' names.
constexpr const char* USAGE_END =
    ".\n"
    "Output paths are taken from the runner's directory, also with --dir.\n"
    "Exit status: the game's own; 2 bad options, script, recording or output file;\n"
    "3 no typed character left for the game, or the recording ends; 4 --until reached;\n"
    "5 the game does not follow its recording.\n";

// Put together at each call, because the key names between the two halves come from
// game_key_names() and are no constant.
std::string usage_text() { return USAGE + game_key_names() + USAGE_END; }

// What parse_options found, later completed by main: the arguments of a replayed recording, the
// parsed script and the absolute output paths are all filled in there.
struct Options {
  headless::Config config;
  // The three _given flags tell an option that was written out from a default in config with the
  // same value. A replay needs the difference, since the recording's clock, date and language hold
  // only where the command line names none.
  bool clock_given = false;
  bool date_given = false;
  bool english_given = false;
  // In this and the other paths, an empty string means that the option was not given.
  // parse_options refuses empty values, so the two cases cannot be confused.
  std::string script_path;
  std::string replay_path;
  std::string record_path;
  std::string verify_path;
  std::string dir;
  std::string end_prefix;
  std::string tones_path;
  std::string state_path;
  std::vector<std::string> game_arguments;
  bot::SessionOptions bot;
};

void complain(const std::string& message) {
  std::fprintf(stderr, "kadrix-headless: %s\n", message.c_str());
}

// Never returns, so the checks that call it need no error path of their own: the code after a
// failed check may rely on the value being good.
[[noreturn]] void usage_error(const std::string& message) {
  complain(message);
  std::fputs(usage_text().c_str(), stderr);
  std::exit(STATUS_RUNNER_ERROR);
}

// A whole decimal number, optionally signed; false for anything else.
bool parse_integer(const std::string& text, bool allow_sign, int64_t& value) {
  size_t at = 0;
  bool negative = false;
  if (allow_sign && at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  // Refuses the empty string and also a sign with no digit after it.
  if (at == text.size()) return false;
  int64_t v = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    // Tested before the multiplication, so that the product itself cannot overflow. A v of up to
    // 922337203685477 may take one more digit; the largest number accepted is thus
    // 9223372036854779, about a thousandth of INT64_MAX.
    if (v > (INT64_MAX - 9) / 10 / 1000) return false;  // keep room for the clock's sums
    v = v * 10 + (text[at] - '0');
  }
  // The caller's value is written only here, on success; after a false it still holds what it held
  // before.
  value = negative ? -v : v;
  return true;
}

// The bot plays alone; a timedemo writes nothing.
void check_bot_options(const Options& o) {
  // Judged by value and not by presence: --games 1 equals the default and passes without --bot.
  if (!o.bot.on && (o.bot.timedemo || o.bot.games != 1))
    usage_error("--games and --timedemo need --bot");
  if (o.bot.on && !o.script_path.empty()) usage_error("--bot and --script both give the keys");
  // The test for --verify standing alone in parse_options does not look at the bot, so this line
  // is what refuses the pair.
  if (o.bot.on && (!o.replay_path.empty() || !o.verify_path.empty())) {
    usage_error("--bot and a recording both give the keys");
  }
  // Covers each output option of the runner. The files the game itself writes are dealt with in
  // main, which gives a timedemo a scratch folder.
  if (o.bot.timedemo && (!o.end_prefix.empty() || !o.tones_path.empty() || !o.state_path.empty() ||
                         !o.config.snaps.empty() || !o.record_path.empty())) {
    usage_error("--timedemo writes no files: no --snap, --end, --tones, --state or --record");
  }
}

// The runner's long options; each value-taking one is told apart by its id.
enum OptionId {
  // Starts above every character code, so that an id is never taken for the ':' or '?' with which
  // getopt_long reports an error. parse_options relies on this when it treats ids below OPT_HELP
  // as unknown options.
  OPT_HELP = 256,
  OPT_TIMEDEMO,
  OPT_ENGLISH,
  OPT_SCRIPT,
  OPT_CLOCK,
  OPT_DATE,
  OPT_DIR,
  OPT_UNTIL,
  OPT_SNAP,
  OPT_END,
  OPT_TONES,
  OPT_STATE,
  OPT_REPLAY,
  OPT_RECORD,
  OPT_VERIFY,
  OPT_BOT,
  OPT_GAMES,
};

// The null third column makes getopt_long return the id itself, and the row of zeros ends the
// table. A new option needs a row here, an id above and a case in parse_options; if it may not go
// with --verify or --timedemo, those checks need it too.
const option LONG_OPTIONS[] = {
    {"help", no_argument, nullptr, OPT_HELP},
    {"timedemo", no_argument, nullptr, OPT_TIMEDEMO},
    {"english", no_argument, nullptr, OPT_ENGLISH},
    {"script", required_argument, nullptr, OPT_SCRIPT},
    {"clock", required_argument, nullptr, OPT_CLOCK},
    {"date", required_argument, nullptr, OPT_DATE},
    {"dir", required_argument, nullptr, OPT_DIR},
    {"until", required_argument, nullptr, OPT_UNTIL},
    {"snap", required_argument, nullptr, OPT_SNAP},
    {"end", required_argument, nullptr, OPT_END},
    {"tones", required_argument, nullptr, OPT_TONES},
    {"state", required_argument, nullptr, OPT_STATE},
    {"replay", required_argument, nullptr, OPT_REPLAY},
    {"record", required_argument, nullptr, OPT_RECORD},
    {"verify", required_argument, nullptr, OPT_VERIFY},
    {"bot", required_argument, nullptr, OPT_BOT},
    {"games", required_argument, nullptr, OPT_GAMES},
    {nullptr, 0, nullptr, 0},
};

// The option as the command line wrote it, without its "=value".
std::string written_option(const char* word) {
  const std::string text = word;
  // Without a '=' find gives npos and substr keeps the whole word: "--until=500" and "--until"
  // both give "--until".
  return text.substr(0, text.find('='));
}

// Reads the runner's options up to the first word that is not one, gives the rest to the game
// unchanged, and then checks which options may stand together. Each failure ends the program
// through usage_error, so a returned Options is consistent.
Options parse_options(int argc, char** argv) {
  Options options;
  // Keeps getopt_long from printing messages of its own; usage_error words them all.
  opterr = 0;
  optind = 1;
  while (optind < argc) {
    // Kept from before the call, because getopt_long moves optind past the option and its value.
    const char* word = argv[optind];
    if (std::strcmp(word, "--") == 0) {
      // The separator itself is dropped. Whatever follows belongs to the game, even a word spelled
      // like one of the runner's options.
      ++optind;
      break;
    }
    // The game's own options begin with "/" or "-": the first argument that
    // is not one of ours begins the game's arguments.
    if (std::strncmp(word, "--", 2) != 0) break;
    // getopt_long sets it only when it recognises an option, so it may be used as a table index
    // only after the two error checks below.
    int index = -1;
    // The '+' stops at the first word that is no option instead of reordering argv, which would
    // mix the game's arguments with the runner's. The ':' makes a missing value come back as ':'
    // and not as '?'.
    const int id = getopt_long(argc, argv, "+:", LONG_OPTIONS, &index);
    if (id == ':') usage_error(written_option(word) + " needs a value");
    // '?' stands for an unknown name, an ambiguous abbreviation, or a value given to an option
    // that takes none, such as "--english=1".
    if (id < OPT_HELP) usage_error("unknown option " + written_option(word));
    const std::string name = std::string("--") + LONG_OPTIONS[index].name;
    // Options are written out whole: getopt_long's abbreviations would make
    // a later option's name change what an old command line means.
    if (written_option(word) != name) usage_error("unknown option " + written_option(word));
    const std::string value = optarg != nullptr ? optarg : "";
    // Catches "--dir=" and an empty quoted word, which getopt_long accepts as values.
    if (LONG_OPTIONS[index].has_arg == required_argument && value.empty()) {
      usage_error(name + " needs a value");
    }

    int64_t number = 0;
    switch (id) {
      case OPT_HELP:
        std::fputs(usage_text().c_str(), stdout);
        // Leaves at once: options before --help have been checked by now, those after it are never
        // looked at.
        std::exit(0);
      case OPT_TIMEDEMO:
        options.bot.timedemo = true;
        break;
      case OPT_ENGLISH:
        options.config.language = Language::English;
        options.english_given = true;
        break;
      case OPT_SCRIPT:
        options.script_path = value;
        break;
      case OPT_REPLAY:
        options.replay_path = value;
        break;
      case OPT_RECORD:
        options.record_path = value;
        break;
      case OPT_VERIFY:
        options.verify_path = value;
        break;
      case OPT_CLOCK:
        // The only number that may carry a sign.
        if (!parse_integer(value, true, number))
          usage_error("--clock wants whole seconds: " + value);
        options.config.clock_base = number;
        options.clock_given = true;
        break;
      case OPT_DATE: {
        headless::Config& c = options.config;
        if (!recording::parse_day(value, c.year, c.month, c.day)) {
          usage_error("--date wants a real day as YYYY-MM-DD: " + value);
        }
        options.date_given = true;
        break;
      }
      case OPT_DIR:
        options.dir = value;
        break;
      case OPT_UNTIL:
        if (!parse_integer(value, false, number))
          usage_error("--until wants milliseconds: " + value);
        options.config.until_ms = number;
        break;
      case OPT_SNAP: {
        // Split at the first colon, so the prefix may hold more of them: "5000:out/a:b" is the
        // prefix "out/a:b" at 5000 ms. An empty time fails in parse_integer and an empty prefix is
        // refused here.
        const size_t colon = value.find(':');
        if (colon == std::string::npos || colon + 1 == value.size() ||
            !parse_integer(value.substr(0, colon), false, number)) {
          usage_error("--snap wants MS:PREFIX: " + value);
        }
        options.config.snaps.push_back({number, value.substr(colon + 1)});
        break;
      }
      case OPT_END:
        options.end_prefix = value;
        break;
      case OPT_BOT:
        if (!parse_integer(value, false, number))
          usage_error("--bot wants a whole number: " + value);
        options.bot.on = true;
        // Parsed without a sign, so the value is never negative and the cast changes nothing.
        options.bot.seed = static_cast<uint64_t>(number);
        break;
      case OPT_GAMES:
        if (!parse_integer(value, false, number) || number < 1) {
          usage_error("--games wants a whole number from 1: " + value);
        }
        options.bot.games = number;
        break;
      case OPT_TONES:
        options.tones_path = value;
        break;
      case OPT_STATE:
        options.state_path = value;
        break;
      default:
        usage_error("unknown option " + written_option(word));
    }
  }
  int i = optind;
  for (; i < argc; ++i) options.game_arguments.emplace_back(argv[i]);
  if (!options.replay_path.empty() && !options.script_path.empty()) {
    usage_error("--replay and --script cannot both give the keys");
  }
  if (!options.verify_path.empty()) {
    // A verification must depend on the recording alone, so each option that could change the run
    // or add output is listed. Clock, date and language are tested by their flags, because their
    // values in config look like defaults when unset.
    const bool alone = options.script_path.empty() && options.replay_path.empty() &&
                       options.record_path.empty() && options.end_prefix.empty() &&
                       options.tones_path.empty() && options.state_path.empty() &&
                       options.dir.empty() && options.config.snaps.empty() &&
                       !options.config.until_ms && !options.clock_given && !options.date_given &&
                       !options.english_given && options.game_arguments.empty();
    if (!alone) usage_error("--verify takes no other options: it replays the recording as it is");
  }
  check_bot_options(options);
  return options;
}

// The whole file; false when it cannot be opened or read (a folder among them).
bool read_file(const std::string& path, std::string& text) {
  // Opening a folder for reading can succeed on Linux, and then only the first fread fails. Text
  // is appended to, so callers pass an empty string; after a failure it may hold a part of the
  // file.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
  const bool read = std::ferror(file) == 0;
  // fclose may change errno, and the callers print it as the reason for the failed read.
  const int saved = errno;
  std::fclose(file);
  errno = saved;
  return read;
}

// Replaces an existing file, since "wb" cuts it to nothing on opening.
bool write_file(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Bytes still in the buffer are written by fclose, so a full disk may show only there. It stands
  // first in the expression so that the file is closed even after a short write.
  return std::fclose(file) == 0 && written;
}

// A relative output path made absolute from the runner's own directory, so
// that --dir moves only the game.
void anchor(std::string& path, const std::string& home) {
  // An empty path stays empty, or an option that was not given would turn into the name of the
  // folder.
  if (!path.empty() && path[0] != '/') path = home + "/" + path;
}

// The output file (by its option) that would be the script or the recording
// read, or "" when none is: a run never writes over what it reads.
std::string output_over_input(const Options& o, const std::string& home) {
  // The output paths must be absolute by now. Inputs are still as typed, so a copy is anchored for
  // the comparison and the message can name the original.
  std::vector<std::pair<std::string, std::string>> outputs = {
      {"--tones", o.tones_path}, {"--state", o.state_path}, {"--record", o.record_path}};
  const auto add_pictures = [&outputs](const char* option, const std::string& prefix) {
    // One prefix stands for three files, and each of them could be the input: --end play would
    // write over the script play.txt.
    for (const char* suffix : {".png", ".pgm", ".txt"})
      outputs.push_back({option, prefix + suffix});
  };
  if (!o.end_prefix.empty()) add_pictures("--end", o.end_prefix);
  for (const headless::Snap& snap : o.config.snaps) add_pictures("--snap", snap.prefix);
  std::error_code error;
  for (const std::string& input : {o.script_path, o.replay_path}) {
    if (input.empty()) continue;
    std::string read = input;
    anchor(read, home);
    // Resolves links and ".." as far as the path exists, so two spellings of one file compare
    // equal, and an output that does not exist yet can still be compared.
    const std::filesystem::path in = std::filesystem::weakly_canonical(read, error);
    for (const auto& [option, output] : outputs) {
      if (output.empty()) continue;
      if (std::filesystem::weakly_canonical(output, error) == in) {
        return option + std::string(" ") + output + " would write over " + input;
      }
    }
  }
  return "";
}

// Reads and parses a recording; false after saying why.
bool load_recording(const std::string& path, recording::Recording& recording) {
  std::string text;
  if (!read_file(path, text)) {
    complain("cannot read the recording " + path + ": " + std::strerror(errno));
    return false;
  }
  std::string error;
  if (!recording::parse_recording(text, recording, error)) {
    complain("recording " + path + ": " + error);
    return false;
  }
  return true;
}

// kadrix-headless --send URL FILE.
int send_recording(int argc, [[maybe_unused]] char** argv) {
  // argc counts the program's name too: name, --send, URL and FILE make 4.
  if (argc != 4) usage_error("--send takes the server's address and a recording, alone");
#ifdef KADRIX_HEADLESS_SEND
  std::string recording;
  if (!read_file(argv[3], recording)) {
    complain(std::string("cannot read the recording ") + argv[3] + ": " + std::strerror(errno));
    return STATUS_RUNNER_ERROR;
  }
  // The status of ranking_send is the exit status: 0 entered, 1 refused, 2 not reached.
  return ranking_send(argv[2], recording);
#else
  (void)argv;
  complain("this build sends nothing: --send is in the native runner");
  return STATUS_RUNNER_ERROR;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // --send is not in LONG_OPTIONS, so it is recognised only as the first word; later among the
  // runner's options it is refused as unknown.
  if (argc > 1 && std::strcmp(argv[1], "--send") == 0) return send_recording(argc, argv);
  Options options = parse_options(argc, argv);

  if (!options.verify_path.empty()) {
    recording::Recording recording;
    // STATUS_RUNNER_ERROR and VERIFY_NO_RECORDING are both 2, so a recording that fails to load
    // gives the status documented for --verify.
    if (!load_recording(options.verify_path, recording)) return STATUS_RUNNER_ERROR;
    return verify_recording(recording);
  }

  recording::Recording recording;
  const bool replaying = !options.replay_path.empty();
  if (replaying) {
    if (!load_recording(options.replay_path, recording)) return STATUS_RUNNER_ERROR;
    // The game's arguments are the recording's, where the command line gives none.
    if (options.game_arguments.empty()) options.game_arguments = recording.arguments;
  }

  // Read before chdir, so a relative script path counts from the runner's directory even with
  // --dir; the recording above is loaded early for the same reason.
  if (!options.script_path.empty()) {
    std::string text;
    if (!read_file(options.script_path, text)) {
      complain("cannot read script " + options.script_path + ": " + std::strerror(errno));
      return STATUS_RUNNER_ERROR;
    }
    std::string error;
    if (!recording::parse_script(text, options.config.script, error)) {
      complain("script " + error);
      return STATUS_RUNNER_ERROR;
    }
  }

  std::vector<char> cwd(4096);
  if (!getcwd(cwd.data(), cwd.size())) {
    complain(std::string("cannot tell the current directory: ") + std::strerror(errno));
    return STATUS_RUNNER_ERROR;
  }
  const std::string home = cwd.data();
  // A timedemo leaves no files: the game's ranking goes to a folder of its own.
  std::string scratch;
  // With --dir the timedemo plays in the folder given. scratch then stays empty, so the user's
  // folder is never the one passed to remove_scratch_dir below.
  if (options.bot.timedemo && options.dir.empty()) {
    scratch = options.dir = bot::make_scratch_dir();
    if (scratch.empty()) {
      complain(std::string("cannot make a folder for the timedemo: ") + std::strerror(errno));
      return STATUS_RUNNER_ERROR;
    }
  }
  // These five anchors must come before chdir, after which a relative path would mean the game's
  // folder, and before output_over_input, which compares absolute paths.
  anchor(options.end_prefix, home);
  anchor(options.tones_path, home);
  anchor(options.state_path, home);
  anchor(options.record_path, home);
  for (headless::Snap& snap : options.config.snaps) anchor(snap.prefix, home);
  if (const std::string over = output_over_input(options, home); !over.empty()) {
    complain(over + ": an output file is never an input");
    return STATUS_RUNNER_ERROR;
  }
  // A relative --dir counts from the runner's directory. From here on the current directory is the
  // game's.
  if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) {
    complain("cannot enter " + options.dir + ": " + std::strerror(errno));
    return STATUS_RUNNER_ERROR;
  }

  // The game sees its name and then its arguments exactly as given.
  std::vector<std::string> words{"kadrix"};
  // In a replay without arguments on the command line these are the recording's, so the game and a
  // new journal both see them.
  words.insert(words.end(), options.game_arguments.begin(), options.game_arguments.end());
  std::vector<char*> game_argv;
  // The pointers lead into the strings of words, so words must neither grow nor change until the
  // game has returned.
  for (std::string& word : words) game_argv.push_back(word.data());
  // Ends the list as a C program expects of argv; game_argc does not count it.
  game_argv.push_back(nullptr);
  const int game_argc = static_cast<int>(words.size());

  // The tone log grows with every note: kept only when it is asked for.
  options.config.keep_tones = !options.tones_path.empty();
  // Started after chdir, which is why the path had to be absolute, and before the run whose events
  // it records.
  if (!options.record_path.empty()) {
    std::vector<const char*> words_given;
    for (const std::string& word : words) words_given.push_back(word.c_str());
    journal_record_run(options.record_path.c_str(), game_argc, words_given.data());
  }
  std::unique_ptr<bot::Session> bot_session;
  if (options.bot.on) {
    bot_session = std::make_unique<bot::Session>(options.bot);
    // Has to come before headless::run, which is given the config that attach has worked on. The
    // session lives on after the run for its report.
    bot_session->attach(options.config);
    // A failed invariant check names the seed that plays the same games again.
    checks_set_context(("bot seed " + std::to_string(options.bot.seed)).c_str());
  }
  headless::Result result;
  std::string replay_complaint;
  int status = 0;
  if (replaying) {
    headless::ReplayOptions replay;
    // The replay gets the command line's config together with the _given flags, which say what in
    // it outranks the recording.
    replay.config = options.config;
    replay.clock_given = options.clock_given;
    replay.date_given = options.date_given;
    replay.language_given = options.english_given;
    replay.arguments = options.game_arguments;
    replay.entry = kadrix_main;
    const headless::ReplayResult replayed = headless::replay(recording, replay);
    result = replayed.run;
    status = replayed.status;
    using Outcome = recording::ReplaySource::Outcome;
    // The message is kept when the input did not match the recording, or when the replay's status
    // differs from the one the run itself returned. It is printed only after the journal is closed
    // and the bot has reported.
    if (replayed.outcome == Outcome::Diverged || replayed.outcome == Outcome::Short ||
        status != result.status) {
      replay_complaint = replayed.message;
    }
  } else {
    result =
        headless::run(options.config, [&] { return kadrix_main(game_argc, game_argv.data()); });
    status = result.status;
  }
  journal_end("stopped");
  if (bot_session) bot_session->report(result);
  bot::remove_scratch_dir(scratch);
  if (!replay_complaint.empty()) complain(replay_complaint);

  // Gathers failures instead of stopping at the first: one file that cannot be written does not
  // keep the others from being tried.
  bool written = journal_all_written();
  for (const std::string& prefix : result.failed_dumps) {
    complain("cannot write the snapshot " + prefix);
    written = false;
  }
  // Taken after the game has returned, so the picture shows the state in which the run ended.
  if (!options.end_prefix.empty() && !headless::dump(options.end_prefix)) {
    complain("cannot write the end picture " + options.end_prefix);
    written = false;
  }
  if (!options.state_path.empty() && !write_file(options.state_path, game_state_json())) {
    complain("cannot write " + options.state_path);
    written = false;
  }
  if (!options.tones_path.empty()) {
    std::string log;
    // Holds lines only because keep_tones was set from this same path before the run.
    for (const std::string& line : result.tones) log += line + "\n";
    if (!write_file(options.tones_path, log)) {
      complain("cannot write " + options.tones_path);
      written = false;
    }
  }
  // A failed output outranks the run's own status: a replay that diverged with 5 still exits with
  // 2 if a file could not be written.
  return written ? status : STATUS_RUNNER_ERROR;
}
