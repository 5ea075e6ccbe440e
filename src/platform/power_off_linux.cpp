#include <systemd/sd-bus.h>

#include <cstring>
#include <string>

#include "platform/power_off.h"

namespace star290 {
namespace {

constexpr const char* login1_service = "org.freedesktop.login1";
constexpr const char* login1_path = "/org/freedesktop/login1";
constexpr const char* login1_manager = "org.freedesktop.login1.Manager";

// Owns the bus connection, the error and the reply of one call.
struct bus_call {
  sd_bus* bus = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  ~bus_call() {
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_unref(bus);
  }
};

// The right to power off: logind answers "yes" only when no authentication
// would be needed, which is what a request without interaction requires.
bool may_power_off(bus_call& call) {
  if (sd_bus_call_method(call.bus, login1_service, login1_path, login1_manager, "CanPowerOff",
                         &call.error, &call.reply, "") < 0)
    return false;
  const char* answer = nullptr;
  if (sd_bus_message_read(call.reply, "s", &answer) < 0 || answer == nullptr) return false;
  return std::strcmp(answer, "yes") == 0;
}

}  // namespace

std::string power_off() {
  bus_call call;
  if (sd_bus_open_system(&call.bus) < 0) return {};
  if (!may_power_off(call)) return {};

  bus_call request;
  request.bus = sd_bus_ref(call.bus);
  // interactive = false: the request must not wait for a password prompt.
  const int result = sd_bus_call_method(request.bus, login1_service, login1_path, login1_manager,
                                        "PowerOff", &request.error, nullptr, "b", 0);
  if (result >= 0) return "Shutdown Initiated";
  const int code = sd_bus_error_get_errno(&request.error);
  return "Shutdown failed with " +
         std::to_string(static_cast<unsigned>(code != 0 ? code : -result));
}

}  // namespace star290
