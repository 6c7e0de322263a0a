// The Win32 backend of dialog.h and modes.h: a modal dialog built from an
// in-memory template (DialogBoxIndirectParamA), and EnumDisplaySettingsA.
#include <windows.h>

#include <vector>

#include "platform/dialog.h"
#include "platform/modes.h"

namespace platform {
namespace {

constexpr WORD buttonClass = 0x0080;
constexpr WORD staticClass = 0x0082;
constexpr WORD comboBoxClass = 0x0085;
constexpr WORD textId = 101;
constexpr WORD listId = 100;

// Builds the template word by word: records are WORD-aligned, each item
// starts on a DWORD boundary, strings are UTF-16.
class DialogTemplate {
 public:
  // Valid until the next header or item call, which can move the words.
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words.data()); }

  // Style, extended style, item count, position and size, menu, class, title; the count must equal
  // the item calls that follow, four in runChoiceDialog.
  void header(DWORD style, short width, short height, WORD items, const std::string& title) {
    putDword(style);
    putDword(0);  // extended style
    words.push_back(items);
    putShorts({0, 0, width, height});
    words.push_back(0);  // no menu
    words.push_back(0);  // the default dialog class
    putText(title);
  }

  void item(DWORD style, short x, short y, short width, short height, WORD id, WORD atom, const std::string& text) {
    // The header or last item may end on an odd word; a pad word brings the item to a DWORD
    // boundary.
    if (words.size() % 2) words.push_back(0);
    putDword(style);
    putDword(0);
    putShorts({x, y, width, height});
    words.push_back(id);
    // 0xFFFF then the atom names a predefined system class by ordinal instead of by string.
    words.push_back(0xFFFF);
    words.push_back(atom);
    putText(text);
    words.push_back(0);  // no creation data
  }

 private:
  void putDword(DWORD value) {
    words.push_back(LOWORD(value));
    words.push_back(HIWORD(value));
  }
  void putShorts(std::initializer_list<short> values) {
    for (short v : values) words.push_back(static_cast<WORD>(v));
  }
  // The ANSI string with its terminator counted in length; if conversion fails, a single zero word
  // stands for an empty string so later fields stay in place.
  void putText(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    const std::size_t at = words.size();
    words.resize(at + static_cast<std::size_t>(length > 0 ? length : 1));
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, reinterpret_cast<wchar_t*>(&words[at]), length);
  }

  std::vector<WORD> words;
};

struct DialogRun {
  const ChoiceDialog* dialog;
  int selected;
};

// Keeps the DialogRun pointer in DWLP_USER at WM_INITDIALOG for the commands; it lives on
// runChoiceDialog's stack through the modal loop.
INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* run = reinterpret_cast<DialogRun*>(lParam);
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    for (const std::string& item : run->dialog->items)
      SendDlgItemMessageA(window, listId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    if (run->dialog->selected >= 0)
      SendDlgItemMessageA(window, listId, CB_SETCURSEL, static_cast<WPARAM>(run->dialog->selected), 0);
    return TRUE;  // the system sets the default focus
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    auto* run = reinterpret_cast<DialogRun*>(GetWindowLongPtrA(window, DWLP_USER));
    if (LOWORD(wParam) == IDOK) {
      const LRESULT selection = SendDlgItemMessageA(window, listId, CB_GETCURSEL, 0, 0);
      // No selection in the list reads as -1.
      run->selected = selection == CB_ERR ? -1 : static_cast<int>(selection);
    }
    // The value passed here is what DialogBoxIndirectParamA returns: 1 for OK, 0 for Cancel or
    // closing the box.
    EndDialog(window, LOWORD(wParam) == IDOK ? 1 : 0);
  }
  return FALSE;
}

}  // namespace

DialogResult runChoiceDialog(const ChoiceDialog& dialog, int& selected) {
  DialogTemplate layout;
  layout.header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 100, 50, 4, dialog.title);
  layout.item(WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 5, 30, 40, 15, IDOK, buttonClass, dialog.confirmLabel);
  layout.item(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 55, 30, 40, 15, IDCANCEL, buttonClass, dialog.cancelLabel);
  layout.item(WS_CHILD | WS_VISIBLE | SS_CENTER, 5, 5, 90, 10, textId, staticClass, dialog.text);
  layout.item(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 5, 15, 90, 40, listId, comboBoxClass,
              "");
  DialogRun run = {&dialog, -1};
  const INT_PTR result =
      DialogBoxIndirectParamA(nullptr, layout.get(), nullptr, dialogProcedure, reinterpret_cast<LPARAM>(&run));
  // -1 when the dialog cannot be made; selected is left as it was. A cancel still writes -1 to
  // selected, as run.selected starts there and only OK changes it.
  if (result == -1) return DialogResult::Unavailable;
  selected = run.selected;
  return result == 0 ? DialogResult::Cancelled : DialogResult::Confirmed;
}

bool enumDisplayMode(unsigned index, DisplayMode& mode) {
  DEVMODEA settings = {};
  settings.dmSize = sizeof settings;
  // Index counts from 0 and the system answers false past the last mode, which ends the caller's
  // enumeration.
  if (!EnumDisplaySettingsA(nullptr, index, &settings)) return false;
  mode = {static_cast<int>(settings.dmPelsWidth), static_cast<int>(settings.dmPelsHeight),
          static_cast<int>(settings.dmBitsPerPel)};
  return true;
}

}  // namespace platform
