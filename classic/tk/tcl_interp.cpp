/*
 * Runs Tcl commands from C++ and lets Tcl call C++ functions back. Outgoing calls go through
 * run(), which try_eval turns into an outcome and eval into a text or a TclError. Incoming calls
 * reach a C++ function through a Registered record whose address Tcl holds, so records replaced or
 * deleted during a callback wait in retired_ until depth_ is back to zero. Variable builds on the
 * same interpreter and sends the failures of its write watchers to report().
 */
#include "classic/tk/tcl_interp.h"

#include <tcl.h>
#include <tk.h>

#include <iostream>
#include <mutex>

namespace velmora::classic_tk {

// Tcl keeps a raw pointer to this record as the command's client data. It is held by unique_ptr so
// its address stays the same when the map or the retired list changes.
struct Interp::Registered {
  Interp* owner = nullptr;
  std::string name;
  Command fn;
};

namespace {

// Copies the bytes, because the pointer belongs to the object and ends with it.
std::string text_of(Tcl_Obj* object) {
  int length = 0;
  const char* bytes = Tcl_GetStringFromObj(object, &length);
  return std::string(bytes, static_cast<std::size_t>(length));
}

// The new object has a reference count of zero: whoever receives it must take a reference or pass
// it to a Tcl call that does.
Tcl_Obj* object_of(std::string_view text) {
  return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
}

}  // namespace

Interp::Interp() : owner_(std::this_thread::get_id()) {
  static std::once_flag found;
  // Tcl needs this call before the first interpreter is created, and once per process is enough.
  std::call_once(found, [] { Tcl_FindExecutable(nullptr); });
  interp_ = Tcl_CreateInterp();
  if (Tcl_Init(interp_) != TCL_OK || Tk_Init(interp_) != TCL_OK) {
    // The message is copied before the interpreter that owns it is deleted. Cleanup happens here
    // because a constructor that throws gets no destructor call.
    const std::string message = Tcl_GetStringResult(interp_);
    Tcl_DeleteInterp(interp_);
    interp_ = nullptr;
    throw TclError(message);
  }
  // The namespace must exist before commands named "::velmora::..." can be created in it.
  eval({"namespace", "eval", "::velmora", ""});
  // Errors that escape event handlers come here instead of Tk's dialog.
  define("::bgerror", [this](const Args& args) -> Reply {
    report(args.size() > 1 ? args[1] : std::string());
    return {};
  });
}

Interp::~Interp() {
  if (interp_ == nullptr) return;
  // Attached objects are released first, while the interpreter still exists for their destructors.
  // Destroying "." comes next, when callbacks bound to widgets still have their records, and
  // try_eval keeps a failure there from leaving the destructor.
  attachments_.clear();
  if (Tk_MainWindow(interp_) != nullptr) try_eval({"destroy", "."});
  Tcl_DeleteInterp(interp_);
  interp_ = nullptr;
}

// Returns the interpreter's own result object, so the caller must copy the text before the next
// Tcl call replaces it.
Tcl_Obj* Interp::run(const Args& words, int& code) {
  std::vector<Tcl_Obj*> objects;
  objects.reserve(words.size());
  for (const auto& word : words) {
    Tcl_Obj* object = object_of(word);
    // Holds each word for the whole call; otherwise the command could drop the last reference
    // while the array still points to it.
    Tcl_IncrRefCount(object);
    objects.push_back(object);
  }
  code = Tcl_EvalObjv(interp_, static_cast<int>(objects.size()), objects.data(), TCL_EVAL_GLOBAL);
  for (Tcl_Obj* object : objects)
    Tcl_DecrRefCount(object);
  return Tcl_GetObjResult(interp_);
}

Interp::Outcome Interp::try_eval(const Args& words) {
  Outcome outcome;
  Tcl_Obj* result = run(words, outcome.code);
  outcome.value = text_of(result);
  Tcl_ResetResult(interp_);
  return outcome;
}

std::string Interp::eval(const Args& words) {
  Outcome outcome = try_eval(words);
  // Other codes, such as TCL_BREAK, count as success here; a caller that must tell them apart uses
  // try_eval.
  if (outcome.code == TCL_ERROR) throw TclError(outcome.value);
  return outcome.value;
}

std::string Interp::eval(std::initializer_list<std::string_view> words) {
  Args list;
  list.reserve(words.size());
  for (auto word : words)
    list.emplace_back(word);
  return eval(list);
}

// Tcl does the quoting: the items "a b" and "c" become "{a b} c", which split() turns back into
// the same two texts.
std::string Interp::list(const std::vector<std::string>& items) const {
  Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
  Tcl_IncrRefCount(list);
  for (const auto& item : items)
    Tcl_ListObjAppendElement(nullptr, list, object_of(item));
  std::string text = text_of(list);
  Tcl_DecrRefCount(list);
  return text;
}

std::vector<std::string> Interp::split(std::string_view text) const {
  Tcl_Obj* list = object_of(text);
  Tcl_IncrRefCount(list);
  int count = 0;
  Tcl_Obj** elements = nullptr;
  // The elements array points into the list object, so the texts are copied before its reference
  // is dropped. Unbalanced braces, for instance, fail here.
  if (Tcl_ListObjGetElements(interp_, list, &count, &elements) != TCL_OK) {
    std::string message = Tcl_GetStringResult(interp_);
    Tcl_DecrRefCount(list);
    Tcl_ResetResult(interp_);
    throw TclError(message);
  }
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    items.push_back(text_of(elements[i]));
  Tcl_DecrRefCount(list);
  return items;
}

std::string Interp::unique(std::string_view hint) {
  // The counter is shared with path() and only grows, so equal hints still give different names:
  // hint "cb" after counter value 4 gives "::velmora::cb5".
  return "::velmora::" + std::string(hint) + std::to_string(++counter_);
}

std::string Interp::command(std::string_view hint, Command fn) {
  std::string name = unique(hint);
  define(name, std::move(fn));
  return name;
}

void Interp::define(const std::string& name, Command fn) {
  auto registered = std::make_unique<Registered>();
  registered->owner = this;
  registered->name = name;
  registered->fn = std::move(fn);
  auto proc = [](void* data, Tcl_Interp* interp, int count, Tcl_Obj* const objects[]) -> int {
    auto* entry = static_cast<Registered*>(data);
    Interp& self = *entry->owner;
    Args args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      args.push_back(text_of(objects[i]));
    // Keep a copy: the command may delete itself while it runs.
    Command fn = entry->fn;
    // Callbacks can nest, since a command may call eval or update and so start another one. The
    // depth tells when the outermost has finished.
    ++self.depth_;
    int code = TCL_OK;
    // Failures become Tcl errors at this point, so these exceptions do not unwind through Tcl's C
    // frames.
    try {
      Reply reply = fn(args);
      Tcl_SetObjResult(interp, object_of(reply.value));
      code = reply.stop_event ? TCL_BREAK : TCL_OK;
    } catch (const Error& error) {
      Tcl_SetObjResult(interp, object_of(error.describe()));
      code = TCL_ERROR;
    } catch (const std::exception& error) {
      Tcl_SetObjResult(interp, object_of(error.what()));
      code = TCL_ERROR;
    }
    if (--self.depth_ == 0) self.retired_.clear();
    return code;
  };
  // Tcl is switched to the new record before the old one is retired, so the name never leads to a
  // freed record.
  Tcl_CreateObjCommand(interp_, name.c_str(), proc, registered.get(), nullptr);
  auto found = commands_.find(name);
  if (found != commands_.end()) retired_.push_back(std::move(found->second));
  commands_[name] = std::move(registered);
  if (depth_ == 0) retired_.clear();
}

void Interp::delete_command(const std::string& name) {
  auto found = commands_.find(name);
  if (found == commands_.end()) return;
  Tcl_DeleteCommand(interp_, name.c_str());
  retired_.push_back(std::move(found->second));
  commands_.erase(found);
  if (depth_ == 0) retired_.clear();
}

std::string Interp::path(std::string_view parent, std::string_view hint) {
  // The root is dropped from the prefix, so parent "." gives ".page7" and not "..page7", while
  // ".a" gives ".a.page7".
  std::string base = parent == "." ? std::string() : std::string(parent);
  return base + "." + std::string(hint) + std::to_string(++counter_);
}

bool Interp::exists(const std::string& widget) {
  return eval({"winfo", "exists", widget}) == "1";
}

void Interp::update() {
  eval({"update"});
}

void Interp::update_idletasks() {
  eval({"update", "idletasks"});
}

bool Interp::do_one_event(bool wait) {
  return Tcl_DoOneEvent(wait ? TCL_ALL_EVENTS : (TCL_ALL_EVENTS | TCL_DONT_WAIT)) != 0;
}

bool Interp::run_until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!predicate()) {
    // One last check after the deadline catches a condition that the latest event or the passing
    // time made true. With a zero timeout no event runs.
    if (std::chrono::steady_clock::now() >= deadline) return predicate();
    // Sleeps briefly when nothing was waiting, so the loop does not spin at full load.
    if (!do_one_event(false)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void Interp::run_for(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline)
    if (!do_one_event(false)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

std::shared_ptr<void> Interp::attachment(const std::string& name) const {
  auto found = attachments_.find(name);
  return found == attachments_.end() ? nullptr : found->second;
}

void Interp::attach(const std::string& name, std::shared_ptr<void> object) {
  attachments_[name] = std::move(object);
}

void Interp::report(const std::string& text) {
  if (report_)
    report_(text);
  else
    std::cerr << "Tk: " << text << '\n';
}

void Interp::set_error_report(std::function<void(const std::string&)> report) {
  report_ = std::move(report);
}

Variable::Variable(Interp& interp, std::string_view initial)
    : interp_(interp), name_(interp.unique("var")) {
  set(initial);
}

Variable::~Variable() {
  // Tcl holds this object's address for the trace, and removes it only when flags, procedure and
  // address match those given in on_write(). The interpreter must outlive the variable.
  if (traced_)
    Tcl_UntraceVar2(interp_.raw(), name_.c_str(), nullptr, TCL_TRACE_WRITES | TCL_GLOBAL_ONLY,
                    &Variable::traced, this);
  Tcl_UnsetVar2(interp_.raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

std::string Variable::get() const {
  Tcl_Obj* value = Tcl_GetVar2Ex(interp_.raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
  // A variable that was unset from Tcl reads as empty text rather than as an error.
  return value == nullptr ? std::string() : text_of(value);
}

void Variable::set(std::string_view value) {
  if (Tcl_SetVar2Ex(interp_.raw(), name_.c_str(), nullptr, object_of(value),
                    TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr) {
    std::string message = Tcl_GetStringResult(interp_.raw());
    Tcl_ResetResult(interp_.raw());
    throw TclError(message);
  }
}

void Variable::on_write(std::function<void()> fn) {
  watchers_.push_back(std::move(fn));
  // One Tcl trace serves the whole list, so a later watcher is only appended; a second trace would
  // run each watcher twice.
  if (traced_) return;
  Tcl_TraceVar2(interp_.raw(), name_.c_str(), nullptr, TCL_TRACE_WRITES | TCL_GLOBAL_ONLY,
                &Variable::traced, this);
  traced_ = true;
}

char* Variable::traced(void* data, Tcl_Interp*, const char*, const char*, int) {
  auto* self = static_cast<Variable*>(data);
  try {
    // Watchers run in the order they were added, and one that throws ends the round. The null
    // returned below tells Tcl that the trace succeeded.
    for (auto& watcher : self->watchers_)
      watcher();
  } catch (const std::exception& error) {
    // A trace's failure goes where handler failures go; the write stands.
    self->interp_.report(error.what());
  }
  return nullptr;
}

}  // namespace velmora::classic_tk
