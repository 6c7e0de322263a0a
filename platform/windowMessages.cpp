// Portable parts of the window service, shared by every backend.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

WindowProcedure procedure = nullptr;
bool messageBoxes = false;

}  // namespace

void rememberWindowProcedure(WindowProcedure windowProcedure) { procedure = windowProcedure; }

void dispatchMessage(const Message& message) {
  if (procedure) procedure(message);
}

void dispatchWaitingMessages() {
  Message message;
  while (peekMessage(message)) dispatchMessage(message);
}

void allowMessageBoxes(bool allowed) { messageBoxes = allowed; }

void fatalError(const char* message, const char* caption, const char* details) {
  closeWindow();
  const bool ownCaption = std::strcmp(caption, "Brantivo") != 0;
  std::fprintf(stderr, "brantivo: %s%s%s%s\n", ownCaption ? caption : "", ownCaption ? ": " : "", message,
               (!details || !*details) ? "" : ":");
  if (details && *details) std::fprintf(stderr, "%s\n", details);
  std::fflush(stderr);
  if (messageBoxes) showMessageBox(message, caption);
  std::exit(1);
}

}  // namespace platform
