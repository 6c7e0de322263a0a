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

void fatalError(const std::string& message, const char* caption, const std::string& details) {
  closeWindow();
  const bool ownCaption = std::strcmp(caption, "Brantivo") != 0;
  std::fprintf(stderr, "brantivo: %s%s%s%s\n", ownCaption ? caption : "", ownCaption ? ": " : "", message.c_str(),
               details.empty() ? "" : ":");
  if (!details.empty()) std::fprintf(stderr, "%s\n", details.c_str());
  std::fflush(stderr);
  if (messageBoxes) showMessageBox(message.c_str(), caption);
  std::exit(1);
}

}  // namespace platform
