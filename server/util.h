// Small pieces the server's parts share.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Now in UTC as YYYY-MM-DDTHH:MM:SS.uuuuuuZ (sorts as text).
std::string utc_now();
// Today in UTC as YYYY-MM-DD, `offset_seconds` from now.
std::string utc_day(int64_t offset_seconds = 0);
// Seconds since 1970 at 00:00 UTC of YYYY-MM-DD; nullopt when that is no day.
std::optional<int64_t> day_start(std::string_view day);
// YYYY-MM-DD `days` after (or before) `day`.
std::string day_plus(std::string_view day, int days);

std::string hex(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);
std::string hmac_sha256(std::string_view key, std::string_view message);
// Bytes from the system's generator of secure random numbers.
std::string random_bytes(size_t count);

std::string compress_bytes(std::string_view bytes);
std::string decompress_bytes(std::string_view compressed, size_t size);

std::string html_escape(std::string_view text);
// %XX decoded; nullopt for a bad escape.
std::optional<std::string> percent_decode(std::string_view text);
// Printable ASCII for a log line: everything else as \xNN.
std::string log_safe(std::string_view text);
