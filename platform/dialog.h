// A small modal dialog shown before any window exists: a title, one line of
// text, a drop-down list and two buttons.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ChoiceDialog {
  std::string title;
  std::string text;
  std::vector<std::string> items;  // shown in this order, unsorted
  int selected = -1;               // item selected at first; -1 none
  std::string confirmLabel;        // the default button: Enter presses it
  std::string cancelLabel;         // Escape and the close box press it
};

enum class DialogResult { Confirmed, Cancelled, Unavailable };

// Runs the dialog until a button is pressed. On Confirmed, selected is the
// item selected at that moment (-1 when none is). Unavailable when there is
// no display to show it on.
DialogResult runChoiceDialog(const ChoiceDialog& dialog, int& selected);

}  // namespace platform
