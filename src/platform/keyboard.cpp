// The key matrix and the typed-character queue.
#include "platform/keyboard.h"

#include <array>

#include "platform/host.h"

namespace {

std::array<uint8_t, 16> held_groups{};

// The typed-character queue; a press that finds it full is dropped, as the
// machine's own key buffer drops it.
constexpr int QUEUE_SIZE = 256;
std::array<uint8_t, QUEUE_SIZE> queue{};
int queue_head = 0;
int queue_count = 0;

}  // namespace

uint8_t key_sense(int group) {
  host_poll();
  if (group < 0 || group >= static_cast<int>(held_groups.size())) return 0;
  return held_groups[static_cast<size_t>(group)];
}

uint8_t shift_state() {
  host_poll();
  return (held_groups[KEY_SHIFT / 8] & (1u << (KEY_SHIFT % 8))) ? 0x01 : 0x00;
}

int key_get() {
  while (queue_count == 0) host_wait_key();
  const uint8_t c = queue[static_cast<size_t>(queue_head)];
  queue_head = (queue_head + 1) % QUEUE_SIZE;
  --queue_count;
  return c;
}

int key_hit() {
  host_poll();
  return queue_count != 0 ? 1 : 0;
}

void key_set_held(int code, bool held) {
  if (code < 0 || code >= static_cast<int>(held_groups.size()) * 8) return;
  const auto bit = static_cast<uint8_t>(1u << (code % 8));
  uint8_t& group = held_groups[static_cast<size_t>(code / 8)];
  group = held ? static_cast<uint8_t>(group | bit) : static_cast<uint8_t>(group & ~bit);
}

void key_queue_char(uint8_t character) {
  if (queue_count == QUEUE_SIZE) return;
  queue[static_cast<size_t>((queue_head + queue_count) % QUEUE_SIZE)] = character;
  ++queue_count;
}

void key_queue_bytes(std::string_view bytes) {
  for (const char b : bytes) key_queue_char(static_cast<uint8_t>(b));
}

void key_reset() {
  held_groups.fill(0);
  queue_head = 0;
  queue_count = 0;
}
