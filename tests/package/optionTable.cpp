// Prints the player's option table for the package's checks, one row a line
// of fields split by '|': the name, the value's name (empty for a flag), the
// form and the default (empty where there is none).
#include <cmath>
#include <cstdio>

#include "app/options.h"

namespace {

const char* formName(ValueForm form) {
  switch (form) {
    case ValueForm::Flag: return "flag";
    case ValueForm::Size: return "size";
    case ValueForm::Whole: return "whole";
    case ValueForm::Beat: return "beat";
    case ValueForm::Decimal: return "decimal";
    case ValueForm::Word: return "word";
    case ValueForm::File: return "file";
    case ValueForm::Folder: return "folder";
    case ValueForm::Part: return "part";
    case ValueForm::BeatRange: return "range";
    case ValueForm::Files: return "files";
  }
  return "?";
}

}  // namespace

int main() {
  for (const OptionRow& row : optionTable)
    std::printf("%s|%s|%s|%s\n", row.name, row.value, formName(row.form),
                std::isnan(row.byDefault) ? "" : numberText(row.byDefault).c_str());
  return 0;
}
