#include "app/YearRule.h"

namespace zorbant {
namespace {

// Plain ASCII digits, and nothing else: a number in every locale, and
// greater than 0 unless every digit is 0.  Deciding these here spares the
// locale's number rules (and on Windows the library they come from) for
// the Years that rippers write.
bool DigitsOnly(const std::u16string& text, bool* positive) {
  if (text.empty()) return false;
  *positive = false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    if (c != u'0') *positive = true;
  }
  return true;
}

}  // namespace

void ApplyYearRule(TApeTag& tag, Env& env) {
  TTagValue value;
  tag.GetValue("Year", value);
  if (value.IsEmpty() || value.IsByteArray()) return;
  const std::u16string text = value.ToWide(env);
  bool positive = false;
  if (!DigitsOnly(text, &positive)) {
    double number = 0.0;
    if (!env.TextToDouble(env.WideToCodePage(text), &number)) return;
    positive = number > 0.0;
  }
  if (positive) return;
  tag.SetValue("Year", TTagValue::AnsiText(std::string()));
}

}  // namespace zorbant
