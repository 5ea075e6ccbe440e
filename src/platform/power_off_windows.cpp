#include <windows.h>

#include <string>

#include "platform/power_off.h"

namespace star290 {
namespace {

// Enables the shutdown privilege in the process token; false when this user
// does not hold it.
bool enable_shutdown_privilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    return false;
  TOKEN_PRIVILEGES privileges{};
  bool enabled = false;
  if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges succeeds even when the privilege is not held;
    // only the last error tells.
    enabled = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
              GetLastError() == ERROR_SUCCESS;
  }
  CloseHandle(token);
  return enabled;
}

}  // namespace

std::string power_off() {
  if (!enable_shutdown_privilege()) return {};
  if (ExitWindowsEx(EWX_POWEROFF | EWX_FORCE, 0)) return "Shutdown Initiated";
  return "Shutdown failed with " + std::to_string(GetLastError());
}

}  // namespace star290
