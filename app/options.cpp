/*
 * Writes numbers for the help and the messages, and fills the {default}, {low} and {high} marks in
 * a row's texts.
 */
#include "app/options.h"

#include <cmath>
#include <cstdio>

// 240 prints as "240" and 0.5 as "0.5". Infinity and NaN are not whole numbers here, so %g prints
// them.
std::string numberText(double value) {
  char text[32];
  if (value == std::floor(value) && std::fabs(value) < 1e15)
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Every occurrence of each mark is replaced: for --quality, "{low} (lossless) to {high}" becomes
// "0 (lossless) to 51".
std::string optionText(const OptionRow& row, const char* text) {
  const struct {
    const char* mark;
    double value;
  } numbers[] = {{"{default}", row.byDefault}, {"{low}", row.low}, {"{high}", row.high}};
  std::string out = text;
  for (const auto& number : numbers)
    for (size_t at = out.find(number.mark); at != std::string::npos; at = out.find(number.mark, at))
      out.replace(at, std::char_traits<char>::length(number.mark), numberText(number.value));
  return out;
}
