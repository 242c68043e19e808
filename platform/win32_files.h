// Win32 files behind the Env's file methods: opening, renaming, deleting
// and the attributes a copy keeps.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Env.h"
#include "platform/Status.h"

namespace zorbant::win32 {

// Reads up to |n| bytes; fewer only at the end.  Writes all |n| or fails.
Status ReadHandle(HANDLE handle, void* buffer, std::size_t n, std::size_t* bytes_read);
Status WriteHandle(HANDLE handle, const void* data, std::size_t n);

Status OpenExisting(const std::string& name, FileAccess access, std::unique_ptr<File>* file);
Status Create(const std::string& name, std::unique_ptr<File>* file);
Status Rename(const std::string& from, const std::string& to);
Status Delete(const std::string& name);
bool Exists(const std::string& name);
Status CopyAttributes(const std::string& from, const std::string& to);

}  // namespace zorbant::win32
