// Portable parts of the window service, shared by every backend.
#include <cstdlib>
#include <cstring>

#include "platform/messages.h"
#include "platform/platform.h"

namespace platform {
namespace {

// Set by rememberWindowProcedure. While it is null, dispatchMessage drops every message.
WindowProcedure procedure = nullptr;
bool messageBoxes = false;

}  // namespace

void rememberWindowProcedure(WindowProcedure windowProcedure) { procedure = windowProcedure; }

void dispatchMessage(const Message& message) {
  if (procedure) procedure(message);
}

// Hands each waiting message to the procedure in turn and returns once the queue is empty.
void dispatchWaitingMessages() {
  Message message;
  while (peekMessage(message)) dispatchMessage(message);
}

void allowMessageBoxes(bool allowed) { messageBoxes = allowed; }

// The display mode goes back first, before anything is shown. The caption appears in the log only
// when it differs from "Brantivo". The box appears only after allowMessageBoxes(true), and the
// process then exits with status 1.
void fatalError(const char* message, const char* caption, const char* details) {
  closeWindow();
  const bool ownCaption = std::strcmp(caption, "Brantivo") != 0;
  const bool withDetails = details && *details;
  sayWithDetails(MessageLevel::Error, withDetails ? details : nullptr, "%s%s%s%s", ownCaption ? caption : "",
                 ownCaption ? ": " : "", message, withDetails ? ":" : "");
  if (messageBoxes) showMessageBox(message, caption);
  std::exit(1);
}

}  // namespace platform
