#include "app/YearRule.h"

namespace zorbant {

void ApplyYearRule(TApeTag& tag, Env& env) {
  TTagValue value;
  tag.GetValue("Year", value);
  if (value.IsEmpty() || value.IsByteArray()) return;
  double number = 0.0;
  if (!env.TextToDouble(env.WideToCodePage(value.ToWide(env)), &number)) return;
  if (number > 0.0) return;
  tag.SetValue("Year", TTagValue::AnsiText(std::string()));
}

}  // namespace zorbant
