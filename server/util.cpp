/*
 * Stateless helpers for UTC dates, digests, random bytes, zlib packing and text escaping, which
 * can be called in any order. Dates travel as YYYY-MM-DD text, which day_start checks and turns
 * into seconds since 1970 and day_plus steps from day to day. Malformed text gives nullopt from
 * day_start and percent_decode, while failing random numbers or compression throw
 * std::runtime_error.
 */
#include "util.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <sys/random.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

// Fixed width and zero-padded, so comparing two of these as text compares their times; the store's
// ORDER BY sent_at depends on that.
std::string utc_now() {
  const auto now = std::chrono::system_clock::now();
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(micros % 1000000));
  return text;
}

// The offset is added before the date is taken: with 32400 (nine hours), 15:00 UTC already gives
// the next day.
std::string utc_day(int64_t offset_seconds) {
  const std::time_t seconds = std::time(nullptr) + static_cast<std::time_t>(offset_seconds);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

std::optional<int64_t> day_start(std::string_view day) {
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::nullopt;
  for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (day[i] < '0' || day[i] > '9') return std::nullopt;
  }
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (day[i] - '0');
    return v;
  };
  const int y = number(0, 4), m = number(5, 2), d = number(8, 2);
  if (y < 1970 || m < 1 || m > 12 || d < 1) return std::nullopt;
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // February gets its 29th only in leap years: 2000 and 2024 have one, 2100 doesn't.
  if (d > lengths[m - 1] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
  // Days from 1970-01-01 (the civil calendar's count).
  const int yy = m <= 2 ? y - 1 : y;
  // yy counts years from March, which puts the leap day last. 2000-03-01 gives era 5 and yoe, doy
  // and doe 0, so days = 730485 - 719468 = 11017.
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  return days * 86400;
}

std::string day_plus(std::string_view day, int days) {
  const auto start = day_start(day);
  // Text that isn't a valid day comes back unchanged. Otherwise months and leap years carry by
  // themselves: 2024-02-28 plus 2 is 2024-03-01.
  if (!start) return std::string(day);
  const std::time_t seconds = static_cast<std::time_t>(*start + int64_t{days} * 86400);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Returns the 32 raw bytes, not hex as sha256_hex does.
std::string hmac_sha256(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string random_bytes(size_t count) {
  std::string out(count, '\0');
  size_t done = 0;
  while (done < count) {
    // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // until `count` are there.
    const ssize_t n = getrandom(out.data() + done, count - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the system gives no random numbers");
    done += static_cast<size_t>(n);
  }
  return out;
}

std::string compress_bytes(std::string_view bytes) {
  // compressBound is the worst case; compress2 then sets `size` to the length used. The result
  // doesn't record the original length, so the caller has to keep it for decompress_bytes.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                // The fastest level: a recording shrinks to a third at a
                // quarter of the default level's time (4.3 ms less a game).
                Z_BEST_SPEED) != Z_OK) {
    throw std::runtime_error("the recording could not be compressed");
  }
  out.resize(size);
  return out;
}

std::string decompress_bytes(std::string_view compressed, size_t size) {
  std::string out(size, '\0');
  uLongf got = static_cast<uLongf>(size);
  // `size` must be the exact original length: more data doesn't fit and fails, less leaves `got`
  // smaller.
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &got,
                 reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      got != size) {
    throw std::runtime_error("a stored recording is damaged");
  }
  return out;
}

// Both quotes are escaped too, so the text can stand inside a quoted attribute.
std::string html_escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two digits must follow: "%4" at the end gives nullopt, while "%2F" gives 2 * 16 + 15 = 47, a
    // slash. A plus sign stays a plus.
    if (i + 2 >= text.size()) return std::nullopt;
    int value = 0;
    for (size_t k = i + 1; k <= i + 2; ++k) {
      const char c = text[k];
      value *= 16;
      if (c >= '0' && c <= '9') {
        value += c - '0';
      } else if (c >= 'a' && c <= 'f') {
        value += c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        value += c - 'A' + 10;
      } else {
        return std::nullopt;
      }
    }
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

std::string log_safe(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    // Space is escaped as well, so the result is one word on one line; escaping the backslash
    // keeps a written \x0a apart from a real line break.
    if (c >= 0x21 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  return out.size() > 300 ? out.substr(0, 300) + "..." : out;
}
