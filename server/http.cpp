/*
 * Accepts connections and carries each through a loop of reading a request, having it answered and
 * writing the answer, until either side ends it. serve_http sets up the listening socket and the
 * threads; accept turns a new socket into a Session, which lives as long as a pending callback
 * holds it. A session's socket work runs on its own strand, while the handler runs on a separate
 * pool and its answer is posted back to the strand. The sessions share one Shared, whose count of
 * open connections limits new ones.
 */
#include "http.h"

#include <sys/resource.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "util.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

std::mutex log_mutex;

// The line is built whole and written by one call under the lock, so that lines from several
// threads do not mix. Method and target come from the client and pass through log_safe first.
void log_request(const std::string& address, const std::string& method, const std::string& target,
                 int status, size_t bytes, double ms) {
  const std::string line = utc_now() + " " + address + " " + log_safe(method) + " " +
                           log_safe(target) + " " + std::to_string(status) + " " +
                           std::to_string(bytes) + " " + std::to_string(static_cast<int>(ms)) +
                           "ms\n";
  std::lock_guard lock(log_mutex);
  std::fputs(line.c_str(), stderr);
}

struct Shared {
  HttpOptions options;
  Handler handler;
  net::thread_pool pool;
  // Atomic because sessions start and end on different I/O threads. The Session's constructor and
  // destructor keep it, so it falls when the last callback lets go, not at close().
  std::atomic<int> connections{0};
  explicit Shared(const HttpOptions& o, Handler h)
      : options(o), handler(std::move(h)), pool(static_cast<size_t>(o.handler_threads)) {}
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Shared& shared) : stream_(std::move(socket)), shared_(shared) {
    ++shared_.connections;
    beast::error_code ignored;
    // The peer may be gone already; the error code keeps that from throwing, and the address
    // becomes "?".
    const auto peer = stream_.socket().remote_endpoint(ignored);
    address_ = ignored ? "?" : peer.address().to_string();
  }
  ~Session() { --shared_.connections; }

  void start() { read(); }

 private:
  void read() {
    // A Beast parser reads one message, so each request gets a new one. buffer_ stays, since it
    // may already hold the start of the next request.
    parser_.emplace();
    parser_->body_limit(shared_.options.body_limit);
    parser_->header_limit(16 * 1024);
    // One deadline for the whole request, however slowly it trickles in.
    stream_.expires_after(std::chrono::seconds(shared_.options.request_seconds));
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::on_read, shared_from_this()));
  }

  void on_read(beast::error_code ec, size_t) {
    if (ec == http::error::end_of_stream) return close();
    if (ec == http::error::body_limit) {
      Response r;
      r.status = 413;
      r.body = R"({"error":"the recording is larger than 1 MB"})";
      keep_alive_ = false;
      const auto& header = parser_->get();
      return answer(std::string(header.method_string()), std::string(header.target()),
                    std::move(r));
    }
    // A request that had begun is logged as 408, though no answer is written; a kept connection
    // that was merely idle closes without a line.
    if (ec == beast::error::timeout) {
      if (parser_->got_some()) {
        log_request(address_, "-", "-", 408, 0, 0);
      }
      return close();
    }
    if (ec) {
      if (parser_->got_some() && ec != net::error::connection_reset &&
          ec != net::error::eof) {
        Response r;
        r.status = 400;
        r.body = R"({"error":"that is no HTTP request"})";
        keep_alive_ = false;
        return answer("-", "-", std::move(r));
      }
      return close();
    }
    // No deadline while the answer is worked out (a verification may
    // wait in the queue); the writing gets one of its own.
    stream_.expires_never();
    auto request = parser_->release();
    keep_alive_ = request.keep_alive();
    Request mine{std::string(request.method_string()), std::string(request.target()),
                 std::move(request.body()), address_};
    started_ = std::chrono::steady_clock::now();
    auto self = shared_from_this();
    // The handler may block, so it runs on the pool and leaves the I/O threads free. Method and
    // target are copied first because the request is moved into the handler, and the answer still
    // needs them.
    net::post(shared_.pool, [self, mine = std::move(mine)]() mutable {
      const std::string method = mine.method, target = mine.target;
      auto once = std::make_shared<std::atomic<bool>>(false);
      self->shared_.handler(std::move(mine), [self, method, target, once](Response r) {
        // The first answer wins and later ones are dropped: two would mean two writes at once on
        // one stream.
        if (once->exchange(true)) return;
        net::post(self->stream_.get_executor(), [self, method, target, r = std::move(r)]() mutable {
          self->answer(method, target, std::move(r));
        });
      });
    });
  }

  void answer(const std::string& method, const std::string& target, Response r) {
    auto response = std::make_shared<http::response<http::string_body>>();
    response->version(11);
    response->result(static_cast<unsigned>(r.status));
    response->set(http::field::server, "kadrix-server");
    response->set(http::field::content_type, r.content_type);
    response->set("X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : r.headers) response->set(name, value);
    const bool head = method == "HEAD";
    const size_t bytes = r.body.size();
    response->body() = std::move(r.body);
    response->prepare_payload();
    // An answer to HEAD carries the Content-Length of the full body but no body, so the length is
    // worked out by prepare_payload before the body is cleared.
    if (head) response->body().clear();
    response->keep_alive(keep_alive_);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                started_)
                          .count();
    // An unset started_ means the request never reached the handler, as with 400 and 413, and the
    // time is logged as 0.
    log_request(address_, method, target, r.status, bytes,
                started_.time_since_epoch().count() ? ms : 0);
    stream_.expires_after(std::chrono::seconds(shared_.options.request_seconds));
    auto self = shared_from_this();
    // The callback holds the response, because async_write reads from it until the write is done.
    // Only then is the next request read, so answers keep the order of their requests.
    http::async_write(stream_, *response, [self, response](beast::error_code ec, size_t) {
      if (ec) return self->close();
      if (!self->keep_alive_) return self->drain();
      self->started_ = {};
      self->read();
    });
  }

  // A connection closed while the client still sends (a body too large)
  // would be reset, and the client might never read its answer: the rest
  // is read and thrown away, for a short time, first.
  void drain() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // This one deadline also covers the reads in drain_more, which does not renew it; a client
    // that goes on sending is cut off after 2 seconds in all.
    stream_.expires_after(std::chrono::seconds(2));
    auto self = shared_from_this();
    stream_.async_read_some(net::buffer(scratch_), [self](beast::error_code ec, size_t) {
      if (ec) return self->close();
      self->drain_more();
    });
  }
  void drain_more() {
    auto self = shared_from_this();
    stream_.async_read_some(net::buffer(scratch_), [self](beast::error_code ec, size_t) {
      if (ec) return self->close();
      self->drain_more();
    });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  char scratch_[16384];

  beast::tcp_stream stream_;
  Shared& shared_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string address_;
  bool keep_alive_ = true;
  std::chrono::steady_clock::time_point started_{};
};

void accept(tcp::acceptor& acceptor, net::io_context& io, Shared& shared) {
  // The new socket gets its own strand, which keeps a session's callbacks from running at the same
  // time on two I/O threads. Beyond max_connections a socket is closed without an answer.
  acceptor.async_accept(net::make_strand(io), [&](beast::error_code ec, tcp::socket socket) {
    if (!ec) {
      if (shared.connections.load() >= shared.options.max_connections) {
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        std::make_shared<Session>(std::move(socket), shared)->start();
      }
    }
    if (acceptor.is_open()) accept(acceptor, io, shared);
  });
}

}  // namespace

void serve_http(const HttpOptions& options, Handler handler,
                const std::function<void(uint16_t)>& ready) {
  // Many connections at once: as many files as the system lets us have.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  net::io_context io(options.io_threads);
  Shared shared(options, std::move(handler));
  tcp::acceptor acceptor(io);
  const tcp::endpoint where(net::ip::make_address(options.address), options.port);
  acceptor.open(where.protocol());
  acceptor.set_option(net::socket_base::reuse_address(true));
  acceptor.bind(where);
  acceptor.listen(net::socket_base::max_listen_connections);
  // Asked from the socket, not the options: with port 0 the system has chosen one by now.
  ready(acceptor.local_endpoint().port());
  accept(acceptor, io, shared);

  net::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](beast::error_code, int) {
    beast::error_code ignored;
    acceptor.close(ignored);
    io.stop();
  });
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread runs the loop too: with io_threads = 2 one thread is
  // added.
  for (int i = 1; i < options.io_threads; ++i) threads.emplace_back([&] { io.run(); });
  io.run();
  for (std::thread& t : threads) t.join();
  shared.pool.join();
}
