// Arms the file fault seam of the program it is linked into from its
// environment, for the fault tests that run star290 as a process:
// STAR290_FILE_FAULTS holds the faults as text (file_faults.h), and
// STAR290_FILE_FAULT_REPORT, when set, names a file that gets, as the program
// ends, the calls it made of each kind ("calls write 12") and every call
// that failed as struck, tab-separated: "struck", the kind, which call of its
// kind, the errno name and the path ("" when not known).
#include <cstdlib>
#include <fstream>
#include <memory>

#include "support/file_faults.h"

namespace star290::testing {
namespace {

class armed_from_environment {
 public:
  armed_from_environment() {
    const char* faults = std::getenv("STAR290_FILE_FAULTS");
    if (faults == nullptr) return;
    if (const char* report = std::getenv("STAR290_FILE_FAULT_REPORT")) report_ = report;
    faults_ = std::make_unique<file_faults>(faults_from_text(faults));
  }
  ~armed_from_environment() {
    if (!faults_ || report_.empty()) return;
    std::unique_ptr<file_faults> faults = std::move(faults_);
    const std::vector<struck_call> struck = faults->struck();
    std::vector<std::int64_t> calls;
    for (const file_call kind : all_file_calls()) calls.push_back(faults->calls(kind));
    faults.reset();  // the report is no call of the program's
    std::ofstream out(report_);
    for (const file_call kind : all_file_calls())
      out << "calls " << file_call_name(kind) << " " << calls[static_cast<std::size_t>(kind)]
          << "\n";
    for (const struck_call& call : struck) {
      if (call.effect != fault_effect::fail) continue;
      out << "struck\t" << file_call_name(call.kind) << "\t" << call.nth << "\t"
          << errno_name(call.error) << "\t" << call.path << "\n";
    }
  }
  armed_from_environment(const armed_from_environment&) = delete;
  armed_from_environment& operator=(const armed_from_environment&) = delete;

 private:
  std::unique_ptr<file_faults> faults_;
  std::string report_;
};

const armed_from_environment arming;

}  // namespace
}  // namespace star290::testing
