// stop_signals.h: SIGINT and SIGTERM end a call that waits.
//
// The library runs inside programs that own their signal handling: a REXX
// interpreter, for one, notes the signal in its handler and raises its
// halt condition once the external function it is in returns.  A wait
// that went on sleeping would keep the program from ever getting there.
//
// So while a call waits, a handler of ours stands in front of the
// program's: it notes that a stop signal came and hands the signal on to
// the handler that was there before, unchanged.  The wait sleeps in short
// slices and looks at the note between them.  Nothing changes for a
// program that ignores the signals or leaves them to their default action
// (which ends the process anyway): the handler stands in front of a
// handler only.  When the last waiting call of the process ends, the
// program's handler is put back, unless the program has set another one
// meanwhile.
#pragma once

#include <chrono>

namespace kxqm {

// For a program that catches the stop signals itself (kxqm does): from
// now on every wait ends at once, also one that begins later.  Safe to
// call from a signal handler.
void request_stop();

// The longest a wait sleeps before it looks for a stop signal again.
constexpr std::chrono::milliseconds kStopCheckSlice{200};

// One waiting call's watch for stop signals, from construction on.
class StopSignalWatch {
 public:
  StopSignalWatch();
  ~StopSignalWatch();
  StopSignalWatch(const StopSignalWatch&) = delete;
  StopSignalWatch& operator=(const StopSignalWatch&) = delete;

  // Whether SIGINT or SIGTERM came since the watch began, or the program
  // has asked for a stop.
  bool stopped() const;

 private:
  unsigned start_;
};

}  // namespace kxqm
