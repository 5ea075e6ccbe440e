/*
 * Asks the system about process ids, running processes and usable cores, leaning to the careful
 * answer when it will not say.
 */
#include "io/process.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <algorithm>
#include <bit>
#include <thread>

namespace star290 {

long process_id() {
#ifdef _WIN32
  return static_cast<long>(::_getpid());
#else
  return static_cast<long>(::getpid());
#endif
}

bool may_be_running(long pid) {
#ifdef _WIN32
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // An invalid parameter means no process has this id; other failures, such as denied access,
  // count as running.
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  // An ended process can still be opened while someone holds a handle to it, so its exit code
  // decides.
  const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
#else
  // Signal 0 sends nothing and only checks that the process exists.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}

int usable_cores() {
  int cores = 0;
#ifdef _WIN32
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask))
    cores = std::popcount(static_cast<unsigned long long>(process_mask));
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
  if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0 when the count is unknown.
  return std::max(cores, 1);
}

}  // namespace star290
