// Win32 errors as values: the one place where GetLastError() becomes a
// Status.  Every Win32 file of the platform layer reports through here.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/Status.h"

namespace zorbant::win32 {

// The program's code for a Win32 error number, or the number itself.
Status Win32Status(DWORD err);

// Win32Status of the calling thread's last error.
Status LastError();

}  // namespace zorbant::win32
