#include "apetag/FileValue.h"

#include <memory>

namespace zorbant {
namespace {

TFileValue Fault(TFileValueFault fault, Status failure = Status::OK(), std::int64_t size = 0) {
  TFileValue result;
  result.fault = fault;
  result.failure = failure;
  result.size = size;
  return result;
}

TFileValue FaultOf(const Status& status) {
  if (status.Is(kFileNotFound) || status.Is(kInvalidFilename)) return Fault(TFileValueFault::kMissing);
  if (status.Is(kAccessDenied)) return Fault(TFileValueFault::kDenied);
  return Fault(TFileValueFault::kUnreadable, status);
}

}  // namespace

std::string BaseNameOf(const std::string& name) {
#ifdef _WIN32
  constexpr const char* kFolderEnds = "\\/:";
#else
  constexpr const char* kFolderEnds = "/";
#endif
  const std::string::size_type end = name.find_last_of(kFolderEnds);
  return end == std::string::npos ? name : name.substr(end + 1);
}

TFileValue BinaryValueOfFile(const std::string& name, std::int64_t largest, Env& env) {
  if (name.empty()) return Fault(TFileValueFault::kNoName);
  if (!env.IsPlainFile(name)) {
    return Fault(env.Exists(name) ? TFileValueFault::kNotAFile : TFileValueFault::kMissing);
  }
  std::unique_ptr<File> opened;
  Status status = env.OpenExisting(name, FileAccess::kReadOnly, &opened);
  if (!status.ok()) return FaultOf(status);
  std::int64_t size = 0;
  status = opened->Size(&size);
  if (!status.ok()) return FaultOf(status);
  if (size == 0) return Fault(TFileValueFault::kEmpty);
  if (size > largest) return Fault(TFileValueFault::kTooLarge, Status::OK(), size);
  // Opened is not read: a file the system cannot read fails here, not in
  // the middle of the write.
  char first = 0;
  status = ReadFully(*opened, &first, 1);
  if (!status.ok()) return FaultOf(status);
  TFileRange bytes;
  bytes.file = std::shared_ptr<File>(std::move(opened));
  bytes.name = name;
  bytes.length = size;
  std::string head = BaseNameOf(name);
  head.push_back('\0');
  TFileValue result;
  result.value = TTagValue::ByteArray(std::move(head), std::move(bytes));
  result.size = size;
  return result;
}

}  // namespace zorbant
