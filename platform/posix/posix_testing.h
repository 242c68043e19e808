// For tests of the POSIX side: faults that no real run can be made to meet
// on demand.
#pragma once

namespace zorbant::posix {

// The next RunAndWait's wait for its child fails with |error| (an errno)
// once the child has ended, as it does where someone else reaped the child.
void FailNextWait(int error);

}  // namespace zorbant::posix
