// The simulated desktop as the back end under test: a fresh desktop per
// case, and the second process modelled as a simulated program.
#include <cstdlib>
#include <memory>

#include "foundation/app_paths.h"
#include "tests/conformance/backend.h"
#include "tests/support/sandbox.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"

namespace conformance {
namespace {

// Backs the conformance cases with a simulated desktop in place of real windows. Construction
// points HOME and the config folder into a temporary directory that lives as long as the object.
// reset() then creates a desktop and installs it as the global win32 API, and the remaining
// operations change that desktop through its control object. desktop_ is null until the first
// reset(), so that call must come before them. The functions after the class hand out one shared
// instance.
class SimBackend final : public Backend {
 public:
  SimBackend() {
    // Data protection keeps its key under HOME: never the real one.
    ::setenv("HOME", home_.path().c_str(), 1);
    velmora::app_paths::set_config_for_testing(home_.path() / ".config" / "velmora-pharmacist");
  }

  const char* name() const override { return "sim"; }

  void reset() override {
    desktop_ = std::make_shared<win32::SimDesktop>();
    // The API and this object share the desktop, so changes made through control() show up in the
    // calls a case makes.
    win32::set_api(desktop_);
  }

  Peer start_peer() override {
    win32::SimControl& sim = desktop_->control();
    Peer peer;
    // Built from the outside in: the window needs the process id, and the edit and the activation
    // need the window.
    peer.pid = sim.add_program(u"C:\\Peer\\peer.exe");
    peer.top = sim.add_window(peer.pid, u"VelmoraPeer", win32::RECT{50, 50, 450, 350});
    peer.edit = sim.add_edit(peer.top, u"");
    peer.thread = sim.program_thread(peer.pid);
    sim.activate(peer.top);
    sim.focus(peer.edit);
    sim.take_hotkey(PEER_HOTKEY_MODIFIERS, PEER_HOTKEY_KEY);
    return peer;
  }

  void stop_peer(const Peer& peer) override {
    desktop_->control().release_taken_hotkey(PEER_HOTKEY_MODIFIERS, PEER_HOTKEY_KEY);
    desktop_->control().remove_window(peer.top);
  }

  // Runs nothing and leaves the int unwritten.
  bool run_helper(const std::vector<std::string>&, int*) override { return false; }

  void set_registry_string(const std::u16string& key, const std::u16string& name,
                           const std::u16string& value) override {
    desktop_->control().set_registry_value(win32::HKEY_CURRENT_USER, key, name, value);
  }
  void set_registry_dword(const std::u16string& key, const std::u16string& name,
                          win32::DWORD value) override {
    desktop_->control().set_registry_dword(win32::HKEY_CURRENT_USER, key, name, value);
  }
  void remove_registry_key(const std::u16string& key) override {
    desktop_->control().remove_registry_key(win32::HKEY_CURRENT_USER, key);
  }
  bool drop_uia8() override {
    desktop_->control().set_uia8_available(false);
    return true;
  }
  void answer_message_box(const std::u16string& caption, int id) override {
    // The handler runs after this method has returned, so it holds copies of caption and id. A box
    // with another caption gets 0.
    desktop_->control().set_message_box_answer([caption, id](const win32::MessageBoxCall& call) {
      return call.caption == caption ? id : 0;
    });
  }

 private:
  velmora::testing::TempDir home_;
  std::shared_ptr<win32::SimDesktop> desktop_;
};

}  // namespace

Backend& backend() {
  static SimBackend instance;
  return instance;
}

bool on_sim() {
  return true;
}

}  // namespace conformance
