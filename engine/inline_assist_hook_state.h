#pragma once
// Internal to the engine's hooks: the state a hook shares with its thread.
// The hook thread holds it by shared_ptr, so it stays valid however long the
// thread runs; the derived hooks extend it with their own fields.
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/inline_assist_keys.h"
#include "windows/win32/api.h"

namespace velmora::inline_assist {

// Unbounded first-in first-out queue between the hook thread and the UI
// thread; each operation holds the lock only for one push or pop.
class EventQueue {
 public:
  void put(const KeyEvent& event);
  std::optional<KeyEvent> take();
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::deque<KeyEvent> items_;
};

// Keys swallowed at key-down whose repeats and key-up are swallowed too, with
// the event to post at the key-up (if any). Hook thread only; virtual keys are
// below 256, so a fixed table avoids allocating inside the hook.
class BlockedKeys {
 public:
  bool contains(win32::DWORD vk) const { return vk < entries_.size() && entries_[vk].present; }
  void block(win32::DWORD vk, std::optional<KeyEvent> pending);
  // Forgets vk and returns the event stored with it.
  std::optional<KeyEvent> release(win32::DWORD vk);

 private:
  struct Entry {
    bool present = false;
    std::optional<KeyEvent> pending;
  };
  std::array<Entry, 256> entries_{};
};

struct Keys::Shared {
  Shared();
  virtual ~Shared() = default;

  // The accept-key decision; the derived hooks replace it.
  virtual win32::LRESULT callback(int code, win32::WPARAM wp, win32::LPARAM lp);
  win32::LRESULT pass(int code, win32::WPARAM wp, win32::LPARAM lp) const;
  bool held(int vk) const;

  std::shared_ptr<win32::Api> api;
  EventQueue events;
  std::atomic<std::shared_ptr<const Arming>> armed;
  std::atomic<bool> enabled{false};
  std::atomic<int> accept_mode{0};  // index into the accept-mode names
  std::atomic<bool> choice_made{false};
  BlockedKeys blocked;

  // Start-up hand-shake and shut-down.
  std::mutex mutex;
  std::condition_variable signal;
  bool ready = false;
  bool finished = false;
  bool abandoned = false;
  std::atomic<win32::DWORD> thread_id{0};
  std::atomic<win32::HHOOK> handle{nullptr};
  std::thread thread;
};

bool is_key_down(win32::WPARAM wp);
bool is_key_up(win32::WPARAM wp);

}  // namespace velmora::inline_assist
