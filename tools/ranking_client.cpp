/*
 * Speaks HTTP or HTTPS with the world ranking's server. ranking_send and ranking_day both go
 * through ranking_request, which splits the address, connects, and lets exchange send one request
 * and read one answer; step runs each asynchronous operation to its end on the shared io_context.
 * A connection or transfer that fails is reported as status 0 with a text in the answer's error,
 * so callers look at the status before they use the body.
 */
#include "ranking_client.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

namespace net = boost::asio;
namespace ssl = net::ssl;
namespace beast = boost::beast;
namespace http = beast::http;

// The port stays text because the resolver takes it so. base is the path in front of each
// request's own path, without a slash at its end.
struct Address {
  bool tls = false;
  std::string host, port, base;
};

// Works through the text after the scheme: "h:8443/k/" gives host h, port 8443 and base "/k". On
// false, out may be partly filled and only error counts.
bool parse_url(const std::string& url, Address& out, std::string& error) {
  std::string rest;
  if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("https://", 0) == 0) {
    out.tls = true;
    rest = url.substr(8);
  } else {
    error = "the server's address must begin with http:// or https:// (" + url + ")";
    return false;
  }
  const size_t slash = rest.find('/');
  // The slashes at the end are dropped next, since request paths begin with one: "/k/" and
  // "/api/day" would otherwise join with two.
  out.base = slash == std::string::npos ? "" : rest.substr(slash);
  while (!out.base.empty() && out.base.back() == '/') out.base.pop_back();
  rest = rest.substr(0, slash);
  const size_t colon = rest.rfind(':');
  out.host = colon == std::string::npos ? rest : rest.substr(0, colon);
  // Without a port the scheme decides, so tls must be set before this line.
  out.port = colon == std::string::npos ? (out.tls ? "443" : "80") : rest.substr(colon + 1);
  // Catches ":80", which has no host, and "h:", whose port is empty.
  if (out.host.empty() || out.port.empty()) {
    error = "no server in the address " + url;
    return false;
  }
  return true;
}

// A certificate that does not verify: why, as OpenSSL puts it.
struct Untrusted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs one asynchronous step to its end, so that the stream's time limit
// holds for it (a blocking call would wait on a silent server for ever). A
// failure reads as the blocking call's would, `what` before the reason.
template <class Start>
void step(net::io_context& io, const char* what, Start start) {
  beast::error_code failed;
  // The handler takes any further results, such as a byte count or an endpoint, and drops them. It
  // may hold a reference to failed, because run() below returns only after the handler has been
  // called.
  start([&failed](beast::error_code ec, auto&&...) { failed = ec; });
  // A context that has run out of work counts as stopped; without the restart the next run() would
  // return at once and the operation would never happen.
  io.restart();
  io.run();
  if (failed && what != nullptr) throw beast::system_error(failed, what);
  if (failed) throw beast::system_error(failed);
}

// The TLS side of an https:// address: the system's trusted certificates
// (or those SSL_CERT_FILE / SSL_CERT_DIR name), the peer verified, its
// certificate checked against the host of the address, TLS 1.2 at least.
ssl::context client_context() {
  ssl::context context(ssl::context::tls_client);
  context.set_options(ssl::context::default_workarounds | ssl::context::no_compression);
  // Must succeed, or older protocol versions could still be agreed on; hence the exception instead
  // of going on.
  if (SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION) != 1) {
    throw std::runtime_error("TLS 1.2 is not available");
  }
  // verify_peer needs trusted roots to check against; with none loaded, every handshake would
  // fail.
  context.set_default_verify_paths();
  context.set_verify_mode(ssl::verify_peer);
  return context;
}

// Ties the connection to one host. Verifying the peer alone would accept a valid certificate made
// out to some other host, so this has to run before the handshake.
void expect_host(SSL* tls, const std::string& host) {
  beast::error_code not_address;
  // Parsed only to see which kind of host it is: an error means a name, no error a numeric
  // address.
  net::ip::make_address(host, not_address);
  X509_VERIFY_PARAM* param = SSL_get0_param(tls);
  if (!not_address) {
    // An address: its certificate names the address; no name to indicate.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) {
      throw std::runtime_error("the address " + host + " cannot be checked");
    }
    return;
  }
  // A wildcard must fill a whole label: "*.x" may match, "a*.x" may not.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1 ||
      SSL_set_tlsext_host_name(tls, host.c_str()) != 1) {
    throw std::runtime_error("the host name " + host + " cannot be checked");
  }
}

template <class Stream>
void exchange(net::io_context& io, Stream& stream, const Address& address,
              const std::string& method, const std::string& path, const std::string& body,
              RankingAnswer& answer) {
  // Any method other than POST is sent as GET, without a body. The 11 stands for HTTP/1.1.
  http::request<http::string_body> request(method == "POST" ? http::verb::post : http::verb::get,
                                           address.base + path, 11);
  request.set(http::field::host, address.host);
  request.set(http::field::user_agent, "kadrix");
  if (method == "POST") {
    request.set(http::field::content_type, "text/plain; charset=x-sjis");
    request.body() = body;
    // Sets Content-Length from the body, so it comes after the body is in place.
    request.prepare_payload();
  }
  step(io, nullptr, [&](auto done) { http::async_write(stream, request, done); });
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // 64 << 20 is 67108864 bytes. A longer answer makes the read fail, and ranking_request reports
  // it as an error.
  parser.body_limit(64 << 20);
  step(io, nullptr, [&](auto done) { http::async_read(stream, buffer, parser, done); });
  // Filled in only after the whole answer has been read, so a transfer that breaks off leaves no
  // half answer.
  answer.status = static_cast<int>(parser.get().result_int());
  answer.body = parser.get().body();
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
    const auto endpoints = resolver.resolve(address.host, address.port);
    if (!address.tls) {
      beast::tcp_stream stream(io);
      // One limit for connecting, sending and receiving together, as step does not renew it. The
      // name has been resolved by now and does not count.
      stream.expires_after(std::chrono::seconds(60));
      step(io, "connect", [&](auto done) { stream.async_connect(endpoints, done); });
      exchange(io, stream, address, method, path, body, answer);
      // The answer is already stored, so a failure to close changes nothing.
      beast::error_code ignored;
      stream.socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
      return answer;
    }
    ssl::context context = client_context();
    beast::ssl_stream<beast::tcp_stream> stream(io, context);
    expect_host(stream.native_handle(), address.host);
    // The time limit belongs to the TCP stream beneath the TLS layer, and covers the handshake as
    // well.
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(60));
    step(io, "connect",
         [&](auto done) { beast::get_lowest_layer(stream).async_connect(endpoints, done); });
    try {
      step(io, "handshake",
           [&](auto done) { stream.async_handshake(ssl::stream_base::client, done); });
    } catch (const beast::system_error&) {
      // The handshake's own error says little about the certificate; the verify result names the
      // reason. If the certificate was in order, the failure lay elsewhere and is thrown on
      // unchanged.
      const long verified = SSL_get_verify_result(stream.native_handle());
      if (verified != X509_V_OK) throw Untrusted(X509_verify_cert_error_string(verified));
      throw;
    }
    exchange(io, stream, address, method, path, body, answer);
    // The answer is whole: the TLS goodbye is a courtesy, given a short while.
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(5));
    // Some servers close without answering the goodbye; an error here must not spoil the complete
    // answer.
    try {
      step(io, nullptr, [&](auto done) { stream.async_shutdown(done); });
    } catch (const beast::system_error&) {
    }
  } catch (const Untrusted& e) {
    // This handler stands before the one for std::exception, which would catch Untrusted too. The
    // certificate is checked in the handshake, before exchange writes, so the recording has not
    // left.
    answer.status = 0;
    answer.error = "the server " + url + " is not trusted: its certificate does not verify (" +
                   e.what() + "); nothing was sent";
  } catch (const std::exception& e) {
    answer.status = 0;
    answer.error = "the server " + url + " cannot be reached: " + e.what();
  }
  return answer;
}

// Sends the recording's bytes as they are and turns the answer into an exit status: 0 entered, 1
// refused, 2 to be tried again later.
int ranking_send(const std::string& url, const std::string& recording) {
  const RankingAnswer answer = ranking_request(url, "POST", "/api/games", recording);
  if (answer.status == 0) {
    std::fprintf(stderr, "%s\n", answer.error.c_str());
    return 2;
  }
  // With exceptions turned off, a body that is no JSON gives a value that is not an object, and
  // the raw body is then shown as the reason.
  const auto json = nlohmann::json::parse(answer.body, nullptr, false);
  if (answer.status == 201 && json.is_object()) {
    const auto places = json.value("places", nlohmann::json::object());
    std::printf("entered: %s, score %d, level %d, %s: place %lld of all time",
                json.value("name", std::string()).c_str(), json.value("score", 0),
                json.value("level", 0), json.value("date", std::string()).c_str(),
                static_cast<long long>(places.value("all", 0LL)));
    // The daily place is printed only if the server sent one.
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
  // 503 (unavailable) and 429 (too many requests) say nothing about the recording itself, so they
  // count as not reached.
  return answer.status == 503 || answer.status == 429 ? 2 : 1;
}

// clock is written only on success, but year, month and day may already be changed when the date
// parses only in part.
bool ranking_day(const std::string& url, int64_t& clock, int& year, int& month, int& day,
                 std::string& error) {
  const RankingAnswer answer = ranking_request(url, "GET", "/api/day");
  if (answer.status != 200) {
    // Status 0 already carries a full sentence from ranking_request; any other status gets one
    // here.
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
