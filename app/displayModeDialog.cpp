#include "app/displayModeDialog.h"

#include "gl/displayMode.h"
#include "platform/dialog.h"
#include "platform/modes.h"

ModeList buildModeList(const std::function<bool(unsigned, platform::DisplayMode&)>& enumerate) {
  ModeList list;
  platform::DisplayMode mode;
  for (unsigned index = 0; list.entries.size() < maxModeEntries && enumerate(index, mode); ++index) {
    if (mode.bitsPerPixel != 32) continue;
    // Only the entry just before is compared: the same size at several
    // refresh rates, listed together, shows once.
    if (!list.entries.empty() && list.entries.back().width == mode.width && list.entries.back().height == mode.height)
      continue;
    list.entries.push_back({mode.width, mode.height});
  }
  for (std::size_t i = 0; i < list.entries.size() && list.selected < 0; ++i)
    if (list.entries[i].width == 1920) list.selected = static_cast<int>(i);
  return list;
}

std::string modeText(const ModeEntry& entry) {
  return std::to_string(entry.width) + " x " + std::to_string(entry.height);
}

DisplayModeDialog::Outcome DisplayModeDialog::run() {
  modes = buildModeList(platform::enumDisplayMode);
  if (modes.entries.empty()) return Outcome::Unavailable;
  platform::ChoiceDialog dialog;
  dialog.title = "Choose!";
  dialog.text = "FullHD reccomended(!)";
  for (const ModeEntry& entry : modes.entries) dialog.items.push_back(modeText(entry));
  dialog.selected = modes.selected;
  dialog.confirmLabel = "Go!";
  dialog.cancelLabel = "Argh.";
  int selected = -1;
  switch (platform::runChoiceDialog(dialog, selected)) {
    case platform::DialogResult::Unavailable: return Outcome::Unavailable;
    case platform::DialogResult::Cancelled: return Outcome::Cancelled;
    case platform::DialogResult::Confirmed: break;
  }
  // Confirming with nothing selected takes the first entry: the size must
  // come from the list, and the user did ask to go on.
  if (selected < 0 || selected >= static_cast<int>(modes.entries.size())) selected = 0;
  setDisplayMode(modes.entries[selected].width, modes.entries[selected].height);
  return Outcome::Chosen;
}
