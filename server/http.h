// The server's HTTP side (Boost.Beast over Asio): connections are read
// asynchronously, so thousands of slow ones cost only their sockets; each
// request must arrive whole within a deadline, or its connection is
// closed. Requests are answered by a handler on a pool of threads, and one
// line per request is logged (never a body).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct Request {
  std::string method;
  std::string target;  // as sent: path and query
  std::string body;
  std::string address;  // the peer's
};

struct Response {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

using Respond = std::function<void(Response)>;
// Called on a pool thread; calls `respond` once, from any thread.
using Handler = std::function<void(Request, Respond)>;

struct HttpOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 8080;
  size_t body_limit = 1 << 20;
  int request_seconds = 10;  // from a request's first byte (or the last answer) to its end
  int io_threads = 2;
  int handler_threads = 8;
  int max_connections = 20000;
};

// Serves until `stop` is set (checked on SIGINT and SIGTERM). Throws when
// the address cannot be bound. `ready` is called once it listens, with the port.
void serve_http(const HttpOptions& options, Handler handler,
                const std::function<void(uint16_t)>& ready);
