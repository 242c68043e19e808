// APE tag bytes as the published format lays them out, written here
// independently of the library, as the tests' expectation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorbant::testing {

struct ExpectedItem {
  std::string key;    // as it goes into the file
  std::string value;  // the value's bytes
  std::uint32_t flags = 0;
};

// Version 1 (1000): the items and a footer.  Version 2 (2000): header,
// items, footer.  Items are given in file order, each with a value.
std::string ApeTagBytes(int version, const std::vector<ExpectedItem>& items);

}  // namespace zorbant::testing
