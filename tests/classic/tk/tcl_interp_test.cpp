// The interpreter passes words as they are, runs C++ commands with Tk's
// break, traces variables and reports handler failures.
#include "classic/tk/tcl_interp.h"

#include <gtest/gtest.h>

namespace velmora::classic_tk {
namespace {

// Words that Tcl would run, split or substitute if they were ever parsed.
const std::vector<std::string> HOSTILE = {"[exit]", "{",  "\"", "$x",
                                          "a b",    "}{", "\\", "한글 [set x]"};

// Sends each hostile word through a variable, a set command, a widget option and a list, and
// expects it back unchanged. The handler put in place of ::exit only sets a flag, so an accidental
// run of [exit] shows as a failed check instead of ending the test program.
TEST(TclInterp, WordsAreNeverParsed) {
  Interp interp;
  bool exited = false;
  interp.define("::exit", [&](const Args&) -> Reply {
    exited = true;
    return {};
  });
  Variable variable(interp);
  for (const auto& text : HOSTILE) {
    variable.set(text);
    EXPECT_EQ(variable.get(), text);
    EXPECT_EQ(interp.eval({"set", variable.name(), text}), text);
    // The labels of earlier rounds still exist, so path has to give a new name for the same stem
    // each time.
    const std::string label = interp.path(".", "label");
    interp.eval({"ttk::label", label, "-text", text});
    EXPECT_EQ(interp.eval({label, "cget", "-text"}), text);
    EXPECT_EQ(interp.split(interp.list({text, "b"})), (std::vector<std::string>{text, "b"}));
  }
  EXPECT_FALSE(exited);
  EXPECT_EQ(interp.try_eval({"info", "exists", "x"}).value, "0");
}

TEST(TclInterp, ErrorsCarryTheInterpreterMessage) {
  Interp interp;
  EXPECT_THROW(interp.eval({"no-such-command"}), TclError);
  try {
    interp.eval({"ttk::label", ".x", "-bogus", "1"});
    FAIL();
  } catch (const TclError& error) {
    EXPECT_NE(std::string(error.what()).find("-bogus"), std::string::npos);
  }
  // A list with an open brace has no valid split, so it must be an error and not a partial result.
  EXPECT_THROW(interp.split("{unbalanced"), TclError);
}

TEST(TclInterp, CommandsGetTheirArgumentsAndBreakEvents) {
  Interp interp;
  Args seen;
  const std::string name = interp.command("echo", [&](const Args& args) -> Reply {
    seen = args;
    // Word zero is the command's own name, so args[1] exists only when an argument was passed.
    return args.size() > 1 ? args[1] : "";
  });
  EXPECT_EQ(interp.eval({name, "[exit]", "$x"}), "[exit]");
  EXPECT_EQ(seen, (Args{name, "[exit]", "$x"}));

  // A binding made of two appended handlers: the first one's break stops the second.
  const std::string frame = interp.path(".", "frame");
  interp.eval({"frame", frame});
  int later = 0;
  const std::string first = interp.command("first", [](const Args&) { return Reply::stop(); });
  const std::string second = interp.command("second", [&](const Args&) -> Reply {
    ++later;
    return {};
  });
  // The leading + appends to the binding instead of replacing it, so both handlers end up in one
  // script and the first can stop the second.
  interp.eval({"bind", frame, "<<Probe>>", "+" + first});
  interp.eval({"bind", frame, "<<Probe>>", "+" + second});
  interp.eval({"event", "generate", frame, "<<Probe>>"});
  EXPECT_EQ(later, 0);

  // A thrown error is a Tcl error with its message; a deleted command is gone.
  const std::string failing =
      interp.command("fail", [](const Args&) -> Reply { throw ValueError("잘못된 값입니다."); });
  // The failure text puts the exception's type name before its message.
  EXPECT_EQ(interp.try_eval({failing}).value, "ValueError: 잘못된 값입니다.");
  interp.delete_command(failing);
  EXPECT_EQ(interp.try_eval({"info", "commands", failing}).value, "");
}

// The handler deletes its own command in the middle of the call. Its reply must still arrive, so
// the stored function has to outlive the deletion, and the next call by that name fails with code
// 1.
TEST(TclInterp, ACommandMayDeleteItselfWhileRunning) {
  Interp interp;
  std::string name;
  int runs = 0;
  // name is captured by reference because it gets its value only after command returns; the
  // handler reads it later, when it is set.
  name = interp.command("once", [&](const Args&) -> Reply {
    ++runs;
    interp.delete_command(name);
    return "done";
  });
  EXPECT_EQ(interp.eval({name}), "done");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(interp.try_eval({name}).code, 1);
}

TEST(TclInterp, VariablesFollowWidgetsAndTraceWrites) {
  Interp interp;
  Variable variable(interp, "처음");
  std::vector<std::string> writes;
  variable.on_write([&] { writes.push_back(variable.get()); });
  const std::string entry = interp.path(".", "entry");
  interp.eval({"ttk::entry", entry, "-textvariable", variable.name()});
  EXPECT_EQ(interp.eval({entry, "get"}), "처음");
  interp.eval({entry, "delete", "0", "end"});
  interp.eval({entry, "insert", "0", "{"});
  EXPECT_EQ(variable.get(), "{");
  variable.set("끝");
  EXPECT_EQ(interp.eval({entry, "get"}), "끝");
  EXPECT_EQ(writes.back(), "끝");
  // Only a lower bound, so the test does not depend on how many writes each widget edit makes.
  EXPECT_GE(writes.size(), 2u);
}

TEST(TclInterp, HandlerFailuresGoToTheReport) {
  Interp interp;
  std::vector<std::string> reports;
  interp.set_error_report([&](const std::string& text) { reports.push_back(text); });
  const std::string failing =
      interp.command("fail", [](const Args&) -> Reply { throw RuntimeError("boom"); });
  // Run by the event loop, the handler has no caller that could catch its error, so the report is
  // the only place it shows.
  interp.eval({"after", "0", failing});
  interp.run_until([&] { return !reports.empty(); }, std::chrono::seconds(2));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "RuntimeError: boom");
}

}  // namespace
}  // namespace velmora::classic_tk
