// The edge between the system's frames and the program's handlers: nothing thrown in a handler goes past it.
#pragma once
#include <windows.h>

#include <exception>

// Shows the text of an exception that a message handler let out, in the
// error box that start-up shows for one (the program's title, an error icon,
// OK), and returns: the message loop goes on.
void ReportHandlerException(const char* message);

// Runs `handler` (a callable returning LRESULT) for one message of a window
// or subclass procedure. An exception cannot travel through the system's
// frames between the dispatch of a message and our procedure (the unwinder
// stops there and the program ends without a word), so it is caught here:
// the error box is shown and the message returns `failed`.
template <class F>
LRESULT CatchAtBoundary(F&& handler, LRESULT failed = 0) {
  try {
    return handler();
  } catch (const std::exception& e) {
    ReportHandlerException(e.what());
  } catch (...) {
    ReportHandlerException(nullptr);
  }
  return failed;
}
