// The world ranking's client side (docs/server.md): a recording sent to a
// kadrix-server, today's game asked of it. HTTP, or HTTPS with the
// certificate verified, through Boost.Beast; answers read with
// nlohmann-json; used by kadrix-headless --send and by the desktop's --day.
#pragma once
#include <cstdint>
#include <string>

struct RankingAnswer {
  int status = 0;     // the HTTP status; 0 when the server was not reached
  std::string body;   // as the server sent it
  std::string error;  // why the server was not reached
};

// GET or POST `path` on the server at `url` ("http://HOST[:PORT][/BASE]",
// or "https://HOST[:PORT][/BASE]": port 443 unless told, the certificate
// verified against the system's trusted ones and HOST, or nothing is sent).
RankingAnswer ranking_request(const std::string& url, const std::string& method,
                              const std::string& path, const std::string& body = "");

// Sends a recording and prints the entry (its places) or the refusal on
// standard output (the refusal: standard error). Status: 0 entered, 1
// refused, 2 the server not reached.
int ranking_send(const std::string& url, const std::string& recording);

// Today's game: its clock and its date (YYYY-MM-DD); false with a message.
bool ranking_day(const std::string& url, int64_t& clock, int& year, int& month, int& day,
                 std::string& error);
