/*
 * Answers the ranking's requests: it takes in recordings, shows the boards as JSON and HTML, hands
 * out recordings and serves the game's page. handle() splits the target, picks the method for it
 * and turns exceptions into error answers. A sent recording goes from send_game, which makes the
 * cheap checks, through the verifier queue to finish_game, which runs the verifier, checks the
 * daily game and stores the entry. Reads are answered on the calling thread. The rate limit's
 * buckets are kept here between requests, under a mutex; the entries are in the store.
 */
#include "ranking.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "util.h"

namespace {

using nlohmann::json;

Response json_response(int status, const json& body) {
  Response r;
  r.status = status;
  // With the replace handler, bytes that are not UTF-8 become the replacement character; by
  // default dump() would throw on them, and messages and names may hold some.
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

Response error(int status, const std::string& message) {
  return json_response(status, json{{"error", message}});
}

Response not_allowed(const std::string& allow) {
  Response r = error(405, "this address takes " + allow + " only");
  r.headers.emplace_back("Allow", allow);
  return r;
}

Response unavailable(const std::string& message, int seconds) {
  Response r = error(503, message);
  r.headers.emplace_back("Retry-After", std::to_string(seconds));
  return r;
}

std::string url_encode(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned, as isalnum and the shift need. A slash, 0x2F, gives digits[2]
  // and digits[15], so "%2F".
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::string recording_url(const std::string& id) { return "/api/games/" + id + "/recording"; }
// The recording's address is itself the value of a query parameter, so it is encoded whole,
// slashes too: /index.html?watch=%2Fapi%2Fgames%2F and so on.
std::string watch_url(const std::string& id) {
  return "/index.html?watch=" + url_encode(recording_url(id));
}

// The form finish_game gives an id, the first 16 digits of the hash. Capitals are refused, so an
// entry has one address and not several.
bool is_id(std::string_view id) {
  return id.size() == 16 &&
         std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); });
}

// ?name=value&... of a target; false for a bad escape.
bool parse_query(std::string_view query, std::unordered_map<std::string, std::string>& out) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty pairs are skipped, a name without "=" gets an empty value, and the last of equal names
    // wins: "limit=5&&from=2&limit=9" gives from 2 and limit 9.
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    auto name = percent_decode(pair.substr(0, eq));
    auto value = percent_decode(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
    if (!name || !value) return false;
    out[*name] = *value;
  }
  return true;
}

bool parse_count(const std::string& text, int64_t low, int64_t high, int64_t& out) {
  // At most 9 digits, so stoll cannot overflow or throw; signs and spaces are refused. out is
  // written even when the range test then fails, so callers must not use it after false.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  out = std::stoll(text);
  return out >= low && out <= high;
}

const char* content_type_of(const std::string& path) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".wasm", "application/wasm"}, {".json", "application/json"},
      {".webmanifest", "application/manifest+json"}, {".png", "image/png"},
      {".svg", "image/svg+xml"}, {".ico", "image/x-icon"}, {".txt", "text/plain; charset=utf-8"}};
  // The ending is compared with its dot and in lower case only: "app.mjs" ends in "mjs", not
  // ".js", and goes on to its own line. The server also sends nosniff, so a script or style needs
  // its right type here to be used by a browser.
  for (const auto& [ending, type] : types) {
    const std::string_view e(ending);
    if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) {
      return type;
    }
  }
  return "application/octet-stream";
}

const char* const PAGE_STYLE =
    "body{font-family:sans-serif;background:#111;color:#eee;margin:2em}"
    "a{color:#8cf}table{border-collapse:collapse}td,th{padding:.2em .8em;text-align:left}"
    "td.n{text-align:right}tr:nth-child(even){background:#222}.stale{color:#f88}";

}  // namespace

// Gives a day its clock, which nobody without the key can work out beforehand. The first 8 bytes
// of the MAC are read as one big-endian number and reduced to the seconds of a day: 90061 % 86400
// = 3661, so the clock is 3661 seconds after the day's start. The same key and day give the same
// clock, which finish_game relies on.
int64_t day_clock(const std::string& key, const std::string& day) {
  const auto start = day_start(day);
  const std::string mac = hmac_sha256(key, "kadrix daily game " + day);
  uint64_t value = 0;
  // Without the cast a byte of 0x80 or more could be negative, and its sign bits would overwrite
  // the bytes already gathered.
  for (int i = 0; i < 8; ++i) value = value << 8 | static_cast<unsigned char>(mac[i]);
  return start.value_or(0) + static_cast<int64_t>(value % 86400);
}

std::string entry_json(const Entry& e) {
  json places{{"all", e.place_all}};
  // A place of 0 means none is known, so "day" is left out of places; the entry's own "day" field
  // is always there, null for a game that is not daily.
  if (e.day && e.place_day) places["day"] = e.place_day;
  json out{{"id", e.id},
           {"name", e.name},
           {"score", e.score},
           {"level", e.level},
           {"date", e.date},
           {"shown_date", e.shown_date},
           {"day", e.day ? json(*e.day) : json(nullptr)},
           {"sent_at", e.sent_at},
           {"version", e.version},
           {"state", e.state},
           {"hash", e.hash},
           {"places", places},
           {"recording", recording_url(e.id)},
           {"watch", watch_url(e.id)}};
  if (!e.state_message.empty()) out["state_message"] = e.state_message;
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

Ranking::Ranking(RankingConfig config, Store& store, VerifyQueue& queue)
    : config_(std::move(config)), store_(store), queue_(queue) {}

void Ranking::handle(Request request, Respond answer) {
  // Without a question mark this is npos, and substr then takes the whole target.
  const size_t question = request.target.find('?');
  const std::string path = request.target.substr(0, question);
  // A page served elsewhere (index.html?server=...) may send games and read
  // the boards: the API is open to every origin. It holds nothing private.
  const Respond respond = [answer, api = path.rfind("/api/", 0) == 0](Response r) {
    if (api) r.headers.emplace_back("Access-Control-Allow-Origin", "*");
    answer(std::move(r));
  };
  std::unordered_map<std::string, std::string> query;
  if (question != std::string::npos &&
      !parse_query(std::string_view(request.target).substr(question + 1), query)) {
    return respond(error(400, "bad escape in the address"));
  }
  const bool reading = request.method == "GET" || request.method == "HEAD";
  try {
    if (path == "/api/games") {
      if (request.method != "POST") return respond(not_allowed("POST"));
      return send_game(std::move(request), respond);
    }
    // Unknown addresses under these prefixes get the JSON 404 below and are not looked up as
    // files: /ranking/week never reaches file().
    const bool api = path.rfind("/api/", 0) == 0 || path == "/ranking" ||
                     path.rfind("/ranking/", 0) == 0;
    if (!reading) return respond(not_allowed("GET, HEAD"));

    Board board;
    // Checked before the path is looked at, so limit=0 gives a 400 on whatever address is read. A
    // parameter not given leaves the Board's default.
    if (query.count("limit") && !parse_count(query["limit"], 1, 1000, board.limit)) {
      return respond(error(400, "limit is a number from 1 to 1000"));
    }
    if (query.count("from") && !parse_count(query["from"], 1, 100000000, board.from)) {
      return respond(error(400, "from is a place, 1 or more"));
    }
    const std::string games = "/api/games/";
    if (path.rfind(games, 0) == 0) {
      std::string rest = path.substr(games.size());
      bool recording = false;
      const std::string tail = "/recording";
      // The rest must be longer than the tail, so that an id is left over; a bare "/recording"
      // falls through to is_id and gives a 404.
      if (rest.size() > tail.size() && rest.compare(rest.size() - tail.size(), tail.size(), tail) == 0) {
        rest.resize(rest.size() - tail.size());
        recording = true;
      }
      if (!is_id(rest)) return respond(error(404, "no such entry"));
      return respond(entry(rest, recording));
    }
    const std::string day_board = "/api/boards/day/", day_page = "/ranking/day/";
    if (path == "/api/boards/all") return respond(board_json(board));
    if (path.rfind(day_board, 0) == 0 || path.rfind(day_page, 0) == 0) {
      const bool page = path.rfind(day_page, 0) == 0;
      const std::string day = path.substr(page ? day_page.size() : day_board.size());
      // The day is checked before the store is asked, and board_page relies on it: it puts the day
      // into its links without escaping.
      if (!day_start(day)) return respond(error(404, "no such day (YYYY-MM-DD)"));
      board.day = day;
      return respond(page ? board_page(board) : board_json(board));
    }
    if (path == "/ranking") return respond(board_page(board));
    if (path == "/api/day") return respond(day());
    if (api) return respond(error(404, "no such address"));
    return respond(file(path));
  } catch (const StoreDown& down) {
    return respond(unavailable(down.what(), 5));
  } catch (const std::exception& e) {
    return respond(error(500, std::string("the server failed: ") + e.what()));
  }
}

// A token bucket for each address: a send costs one token, and tokens come back steadily up to
// sends_per_minute. At 20 a minute that is a burst of 20, then one each 3 seconds. retry_after is
// set only when the answer is false.
bool Ranking::allowed(const std::string& address, int& retry_after) {
  if (config_.sends_per_minute <= 0) return true;
  const auto now = std::chrono::steady_clock::now();
  const double rate = config_.sends_per_minute / 60.0;
  std::lock_guard lock(rate_mutex_);
  // Bounds the memory: past 100000 addresses all are forgotten, and each starts again with a full
  // bucket.
  if (buckets_.size() > 100000) buckets_.clear();
  auto [it, fresh] = buckets_.try_emplace(address, Bucket{double(config_.sends_per_minute), now});
  Bucket& b = it->second;
  if (!fresh) {
    const double seconds = std::chrono::duration<double>(now - b.at).count();
    b.tokens = std::min<double>(config_.sends_per_minute, b.tokens + seconds * rate);
    b.at = now;
  }
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return true;
  }
  // Rounds the wait up to whole seconds. With 0.4 tokens at 20 a minute, 0.6 / 0.333 is 1.8, plus
  // 0.999 is 2.799, cut to 2; an earlier try would still find less than one token.
  retry_after = std::max(1, static_cast<int>((1 - b.tokens) / rate + 0.999));
  return false;
}

// The checks go from cheap to dear, so that a recording is replayed only when nothing simpler
// settles it. A send takes its token even if it turns out empty or known.
void Ranking::send_game(Request request, const Respond& respond) {
  int retry_after = 0;
  if (!allowed(request.address, retry_after)) {
    Response r = error(429, "too many games sent from this address; wait a little");
    r.headers.emplace_back("Retry-After", std::to_string(retry_after));
    return respond(r);
  }
  if (request.body.empty()) return respond(error(422, "not a recording: nothing was sent"));
  const std::string hash = sha256_hex(request.body);
  if (const auto id = store_.find_hash(hash)) {
    return respond(json_response(409, json{{"error", "this recording was sent before"},
                                           {"id", *id},
                                           {"entry", "/api/games/" + *id}}));
  }
  // Shared, so that copies of the job do not copy the recording.
  auto body = std::make_shared<std::string>(std::move(request.body));
  const bool queued = queue_.submit([this, body, hash, respond] {
    // The job runs on a verifier's thread after handle() has returned, so its exceptions have to
    // become answers here.
    try {
      finish_game(*body, hash, respond);
    } catch (const StoreDown& down) {
      respond(unavailable(down.what(), 5));
    } catch (const std::exception& e) {
      respond(error(500, std::string("the server failed: ") + e.what()));
    }
  });
  // A full queue refuses the job, which then never answers, so the answer is given here.
  if (!queued) respond(unavailable("every verifier is busy; send it again in a moment", 2));
}

void Ranking::finish_game(const std::string& body, const std::string& hash,
                          const Respond& respond) {
  const Verdict verdict = run_verifier(config_.verifier, body, config_.scratch, config_.limits);
  if (verdict.kind != Verdict::Kind::Verified) {
    return respond(error(422, verdict.message.empty() ? "the recording was refused"
                                                      : verdict.message));
  }
  const json& report = verdict.report;
  const json claim = report.value("claim", json::object());
  Entry e;
  e.hash = hash;
  e.id = hash.substr(0, 16);
  e.name = claim.value("name", std::string());
  const std::string name_hex = claim.value("name_hex", std::string());
  // Two hex digits make one byte: "834b" gives 0x83 and 0x4b. An odd last digit is dropped; a pair
  // that is not hex makes stoi throw, which send_game answers with a 500.
  for (size_t i = 0; i + 1 < name_hex.size(); i += 2) {
    e.name_sjis += static_cast<char>(std::stoi(name_hex.substr(i, 2), nullptr, 16));
  }
  e.score = claim.value("score", 0);
  e.level = claim.value("level", 0);
  // The claim's date is stored as shown_date; the checks below go by the report's own date and
  // clock.
  e.shown_date = claim.value("date", std::string());
  e.date = report["date"].is_string() ? report["date"].get<std::string>() : std::string();
  e.clock = report["clock"].is_number_integer() ? report["clock"].get<int64_t>() : 0;
  e.version = report.value("version", std::string("unknown"));
  // The size before compression, which decompress_bytes is given whenever the recording is read
  // back.
  e.recording_size = static_cast<int64_t>(body.size());

  // The daily game: that day's clock with that day's date; never a day to come.
  if (!e.date.empty()) {
    // The furthest east of the world's clocks is 14 hours ahead of UTC.
    const std::string latest = utc_day(14 * 3600);
    // Dates written YYYY-MM-DD sort as text in the order of time. At 09:00 UTC the latest date
    // allowed is today's, at 11:00 it is tomorrow's.
    if (e.date > latest) {
      return respond(error(422, "the game's date, " + e.date + ", is still to come"));
    }
    // Only the run's first game starts from the day's clock: a second game
    // of the same run goes on with the chance the first one left.
    if (e.clock == day_clock(config_.daily_key, e.date) && report.value("game", 0) == 1) {
      e.day = e.date;
    } else {
      // The clock is tried against the 7 days before and after. A match means the daily game of
      // another day under a changed date, which is refused and not put on the wrong board. Offset
      // 0 is left out because a later game of the right day's run also gets here; it is stored
      // without a day, for the all-time board only.
      for (int offset = -7; offset <= 7; ++offset) {
        const std::string other = day_plus(e.date, offset);
        if (offset != 0 && e.clock == day_clock(config_.daily_key, other)) {
          return respond(error(422, "this is the daily game of " + other +
                                        ", but the recording's date is " + e.date));
        }
      }
    }
  }
  e.sent_at = utc_now();
  // Two sends of one recording can both pass the lookup in send_game while neither is stored; the
  // insert decides, and the later one gets the same 409.
  if (!store_.insert(e, compress_bytes(body))) {
    const auto id = store_.find_hash(hash);
    return respond(json_response(409, json{{"error", "this recording was sent before"},
                                           {"id", id.value_or(e.id)}}));
  }
  // Read back for what the store fills in: the places, for one, were never set on e.
  const auto stored = store_.get(e.id);
  Response r;
  r.status = 201;
  r.body = entry_json(stored.value_or(e));
  r.headers.emplace_back("Location", "/api/games/" + e.id);
  respond(r);
}

Response Ranking::entry(const std::string& id, bool recording) {
  if (recording) {
    const auto entry = store_.get(id);
    const auto compressed = store_.recording(id);
    if (!entry || !compressed) return error(404, "no such entry");
    Response r;
    // The recording goes out as the bytes that were sent, and they are Shift-JIS, not UTF-8.
    r.content_type = "text/plain; charset=x-sjis";
    r.body = decompress_bytes(*compressed, static_cast<size_t>(entry->recording_size));
    // The id has passed is_id, so it holds only hex digits and cannot end the quoted name early.
    r.headers.emplace_back("Content-Disposition", "inline; filename=\"" + id + ".rec\"");
      return r;
  }
  const auto e = store_.get(id);
  if (!e) return error(404, "no such entry");
  Response r;
  r.body = entry_json(*e);
  return r;
}

// Joined as text because entry_json already returns finished JSON. "total" counts the whole board,
// while "entries" holds only the part from "from" on, up to "limit".
Response Ranking::board_json(const Board& board) {
  std::string out = "{\"board\":";
  out += board.day ? json(*board.day).dump() : "\"all\"";
  out += ",\"total\":" + std::to_string(store_.count(board.day));
  out += ",\"from\":" + std::to_string(board.from) + ",\"entries\":[";
  bool first = true;
  for (const Entry& e : store_.board(board)) {
    if (!first) out += ',';
    first = false;
    out += entry_json(e);
  }
  out += "]}";
  Response r;
  r.body = std::move(out);
  return r;
}

Response Ranking::board_page(const Board& board) {
  const std::vector<Entry> entries = store_.board(board);
  const int64_t total = store_.count(board.day);
  const std::string today = utc_day();
  const std::string title =
      board.day ? "KADRIX: the daily game of " + *board.day : std::string("KADRIX: world ranking");
  std::ostringstream page;
  page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
       << "<meta name=\"viewport\" content=\"width=device-width\">"
       << "<title>" << html_escape(title) << "</title><style>" << PAGE_STYLE
       << "</style></head><body>\n<h1>" << html_escape(title) << "</h1>\n<p>"
       << "<a href=\"/ranking\">All time</a> · <a href=\"/ranking/day/" << today
       << "\">Today's game</a>";
  if (board.day) {
    page << " · <a href=\"/ranking/day/" << day_plus(*board.day, -1) << "\">the day before</a>";
  }
  page << " · <a href=\"/index.html\">Play</a></p>\n";
  if (entries.empty()) {
    page << "<p>No games on this board yet.</p>\n";
  } else {
    page << "<table>\n<tr><th>Place</th><th>Name</th><th>Score</th><th>Level</th><th>Date</th>"
         << "<th></th></tr>\n";
    for (const Entry& e : entries) {
      // An entry of a daily game has two places, and the one of the board on show is printed.
      const int64_t place = board.day ? e.place_day : e.place_all;
      page << "<tr" << (e.state == "verified" ? "" : " class=\"stale\"") << "><td class=\"n\">"
           << place << "</td><td>" << html_escape(e.name) << "</td><td class=\"n\">" << e.score
           << "</td><td class=\"n\">" << e.level << "</td><td>" << html_escape(e.date)
           << "</td><td><a href=\"" << html_escape(watch_url(e.id)) << "\">watch</a>";
      if (e.state != "verified") page << " (no longer reaches its score)";
      page << "</td></tr>\n";
    }
    page << "</table>\n";
  }
  const std::string base = board.day ? "/ranking/day/" + *board.day : std::string("/ranking");
  page << "<p>";
  // With from 101 and limit 50 this leads to 51; with from 21 it would be -29, so the max brings
  // it to 1.
  if (board.from > 1) {
    page << "<a href=\"" << base << "?from=" << std::max<int64_t>(1, board.from - board.limit)
         << "&amp;limit=" << board.limit << "\">better</a> ";
  }
  // from - 1 entries come before this page. With from 101, 50 entries and a total of 180, 100 + 50
  // is below 180 and the link leads to 151; with a total of 150 there is no link.
  if (board.from - 1 + static_cast<int64_t>(entries.size()) < total) {
    page << "<a href=\"" << base << "?from=" << board.from + board.limit << "&amp;limit="
         << board.limit << "\">further down</a>";
  }
  page << "</p>\n<p>" << total << " games. Every score was reached again by the server's own "
       << "replay of its recording.</p>\n</body></html>\n";
  Response r;
  r.content_type = "text/html; charset=utf-8";
  r.body = page.str();
  // The page needs nothing but its own inline style, so scripts, images and all other loads are
  // forbidden.
  r.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
  return r;
}

Response Ranking::day() {
  const std::string today = utc_day();
  return json_response(200, json{{"date", today},
                                 {"clock", day_clock(config_.daily_key, today)},
                                 {"board", "/api/boards/day/" + today},
                                 {"ranking", "/ranking/day/" + today}});
}

// Turns the address into a file under web_dir in two steps: the decoded path is checked as text,
// then the real path on the disk is compared with the folder's. Each refusal is a 404.
Response Ranking::file(const std::string& target) {
  const auto decoded = percent_decode(target);
  // Tested after decoding, so that an escaped form such as %5C is caught too. A zero byte would
  // end the name early in the system's calls.
  if (!decoded || decoded->empty() || (*decoded)[0] != '/' ||
      decoded->find('\0') != std::string::npos || decoded->find('\\') != std::string::npos) {
    return error(404, "no such file");
  }
  std::string path = *decoded == "/" ? "/index.html" : *decoded;
  // Every part a plain name: no "..", no hidden files.
  std::stringstream parts(path.substr(1));
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty() || part[0] == '.') return error(404, "no such file");
  }
  std::error_code ec;
  const auto root = std::filesystem::canonical(config_.web_dir, ec);
  if (ec) return error(404, "no such file (the game's page is not built)");
  // canonical() follows symbolic links and fails when the file does not exist, so a link inside
  // the folder that leads out of it shows its real place to the test below.
  const auto full = std::filesystem::canonical(root / path.substr(1), ec);
  if (ec) return error(404, "no such file");
  // The slash at the end keeps a neighbour out: "/srv/page-old/x" starts with "/srv/page" but not
  // with "/srv/page/".
  const std::string r = root.string() + "/";
  if (full.string().rfind(r, 0) != 0 || !std::filesystem::is_regular_file(full, ec)) {
    return error(404, "no such file");
  }
  std::ifstream in(full, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  Response out;
  out.content_type = content_type_of(full.string());
  out.body = bytes.str();
  return out;
}
