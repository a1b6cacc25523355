#include "ranking_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

struct Address {
  std::string host, port, base;
};

bool parse_url(const std::string& url, Address& out, std::string& error) {
  const std::string scheme = "http://";
  if (url.rfind(scheme, 0) != 0) {
    error = "the server's address must begin with http:// (" + url + ")";
    return false;
  }
  std::string rest = url.substr(scheme.size());
  const size_t slash = rest.find('/');
  out.base = slash == std::string::npos ? "" : rest.substr(slash);
  while (!out.base.empty() && out.base.back() == '/') out.base.pop_back();
  rest = rest.substr(0, slash);
  const size_t colon = rest.rfind(':');
  out.host = colon == std::string::npos ? rest : rest.substr(0, colon);
  out.port = colon == std::string::npos ? "80" : rest.substr(colon + 1);
  if (out.host.empty() || out.port.empty()) {
    error = "no server in the address " + url;
    return false;
  }
  return true;
}

}  // namespace

RankingAnswer ranking_request(const std::string& url, const std::string& method,
                              const std::string& path, const std::string& body) {
  RankingAnswer answer;
  Address address;
  if (!parse_url(url, address, answer.error)) return answer;
  try {
    net::io_context io;
    net::ip::tcp::resolver resolver(io);
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(60));
    stream.connect(resolver.resolve(address.host, address.port));
    http::request<http::string_body> request(
        method == "POST" ? http::verb::post : http::verb::get, address.base + path, 11);
    request.set(http::field::host, address.host);
    request.set(http::field::user_agent, "kadrix");
    if (method == "POST") {
      request.set(http::field::content_type, "text/plain; charset=x-sjis");
      request.body() = body;
      request.prepare_payload();
    }
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 << 20);
    http::read(stream, buffer, parser);
    answer.status = static_cast<int>(parser.get().result_int());
    answer.body = parser.get().body();
    beast::error_code ignored;
    stream.socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
  } catch (const std::exception& e) {
    answer.status = 0;
    answer.error = "the server " + url + " cannot be reached: " + e.what();
  }
  return answer;
}

int ranking_send(const std::string& url, const std::string& recording) {
  const RankingAnswer answer = ranking_request(url, "POST", "/api/games", recording);
  if (answer.status == 0) {
    std::fprintf(stderr, "%s\n", answer.error.c_str());
    return 2;
  }
  const auto json = nlohmann::json::parse(answer.body, nullptr, false);
  if (answer.status == 201 && json.is_object()) {
    const auto places = json.value("places", nlohmann::json::object());
    std::printf("entered: %s, score %d, level %d, %s: place %lld of all time",
                json.value("name", std::string()).c_str(), json.value("score", 0),
                json.value("level", 0), json.value("date", std::string()).c_str(),
                static_cast<long long>(places.value("all", 0LL)));
    if (places.contains("day")) {
      std::printf(", place %lld of the daily game of %s",
                  static_cast<long long>(places.value("day", 0LL)),
                  json.value("day", std::string()).c_str());
    }
    std::printf("\nentry: %s/api/games/%s\nwatch: %s%s\n", url.c_str(),
                json.value("id", std::string()).c_str(), url.c_str(),
                json.value("watch", std::string()).c_str());
    return 0;
  }
  const std::string why = json.is_object() ? json.value("error", answer.body) : answer.body;
  std::fprintf(stderr, "refused (%d): %s\n", answer.status, why.c_str());
  return answer.status == 503 || answer.status == 429 ? 2 : 1;
}

bool ranking_day(const std::string& url, int64_t& clock, int& year, int& month, int& day,
                 std::string& error) {
  const RankingAnswer answer = ranking_request(url, "GET", "/api/day");
  if (answer.status != 200) {
    error = answer.status == 0 ? answer.error
                               : "the server " + url + " gives no daily game (status " +
                                     std::to_string(answer.status) + ")";
    return false;
  }
  const auto json = nlohmann::json::parse(answer.body, nullptr, false);
  const std::string date = json.is_object() ? json.value("date", std::string()) : "";
  if (!json.is_object() || !json["clock"].is_number_integer() ||
      std::sscanf(date.c_str(), "%d-%d-%d", &year, &month, &day) != 3) {
    error = "the server " + url + " answers no daily game";
    return false;
  }
  clock = json["clock"].get<int64_t>();
  return true;
}
