#pragma once
// A Tcl interpreter with Tk, driven from C++. Every call passes its words
// as separate Tcl objects (Tcl_EvalObjv), so text from settings, fields or
// files is never parsed as Tcl: "[exit]" stays the seven characters it is.
// Callbacks are C++ commands under generated names; binding scripts are
// made only of such names and Tk's %-codes, which Tk quotes itself.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/errors.h"

struct Tcl_Interp;
struct Tcl_Obj;

namespace velmora::classic_tk {

// A Tcl or Tk failure: the interpreter's own message.
class TclError : public RuntimeError {
 public:
  using RuntimeError::RuntimeError;
  const char* kind() const noexcept override { return "TclError"; }
};

using Args = std::vector<std::string>;

// What a C++ command gives back to Tcl: a result text, or Tk's "break" that
// ends the processing of the event that ran it.
struct Reply {
  Reply() = default;
  Reply(std::string text) : value(std::move(text)) {}  // NOLINT: a plain result
  Reply(const char* text) : value(text) {}             // NOLINT: a plain result
  static Reply stop() {
    Reply reply;
    reply.stop_event = true;
    return reply;
  }
  std::string value;
  bool stop_event = false;
};

// args[0] is the command's own name. A thrown error becomes a Tcl error
// with its message, which Tk reports through bgerror when no caller catches it.
using Command = std::function<Reply(const Args& args)>;

class Interp {
 public:
  // Creates Tcl and Tk (the main window "."); TclError without a display.
  Interp();
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  Tcl_Interp* raw() const { return interp_; }

  // Runs one command; its words are passed as they are. TclError on failure.
  std::string eval(const Args& words);
  std::string eval(std::initializer_list<std::string_view> words);
  // The same, but a failure is given back instead of thrown.
  struct Outcome {
    int code = 0;  // TCL_OK 0, TCL_ERROR 1, TCL_BREAK 3 ...
    std::string value;
  };
  Outcome try_eval(const Args& words);

  // A Tcl list of the texts (for options such as -values), built by Tcl.
  std::string list(const std::vector<std::string>& items) const;
  // The elements of a Tcl list. TclError when text is no list.
  std::vector<std::string> split(std::string_view text) const;

  // Registers fn under a new name made from hint ("::velmora::<hint><n>");
  // the command lives until delete_command or the interpreter ends.
  std::string command(std::string_view hint, Command fn);
  // Registers fn under exactly `name` (replacing a command of that name).
  void define(const std::string& name, Command fn);
  void delete_command(const std::string& name);

  // A new widget path below parent ("." for the root): parent + "." + hint + n.
  std::string path(std::string_view parent, std::string_view hint);
  // A new global name "::velmora::<hint><n>" for a variable or command.
  std::string unique(std::string_view hint);
  bool exists(const std::string& widget);

  // Event loop steps. update() runs every pending event and idle task.
  void update();
  void update_idletasks();
  // One event, waiting for it when `wait`; true when one was handled.
  bool do_one_event(bool wait);
  // Runs events until predicate() holds or timeout passes; returns predicate().
  bool run_until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);
  // Runs events for about `duration`.
  void run_for(std::chrono::milliseconds duration);

  // Errors that escaped Tk event handlers (bgerror). Default: standard error.
  void set_error_report(std::function<void(const std::string&)> report);
  void report(const std::string& text);
  // Objects that live as long as the interpreter, under a name (a root's
  // composition-font handler, for instance); none when nothing is attached.
  std::shared_ptr<void> attachment(const std::string& name) const;
  void attach(const std::string& name, std::shared_ptr<void> object);

  std::thread::id owner() const { return owner_; }
  bool on_owner_thread() const { return std::this_thread::get_id() == owner_; }

 public:
  struct Registered;

 private:
  Tcl_Obj* run(const Args& words, int& code);

  Tcl_Interp* interp_ = nullptr;
  std::thread::id owner_;
  std::uint64_t counter_ = 0;
  std::map<std::string, std::unique_ptr<Registered>> commands_;
  // Commands deleted while a callback runs are freed once none runs.
  std::vector<std::unique_ptr<Registered>> retired_;
  int depth_ = 0;
  std::function<void(const std::string&)> report_;
  std::map<std::string, std::shared_ptr<void>> attachments_;
};

// A global Tcl variable under a generated name, for -textvariable and
// traces. Set and read on the interpreter's thread only.
class Variable {
 public:
  explicit Variable(Interp& interp, std::string_view initial = {});
  ~Variable();
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

  const std::string& name() const { return name_; }
  std::string get() const;
  void set(std::string_view value);
  // Calls fn after every write (Tk widgets writing it included).
  void on_write(std::function<void()> fn);

 private:
  static char* traced(void* data, Tcl_Interp*, const char*, const char*, int flags);

  Interp& interp_;
  std::string name_;
  std::vector<std::function<void()>> watchers_;
  bool traced_ = false;
};

}  // namespace velmora::classic_tk
