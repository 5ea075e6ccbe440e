// Runs star290 with its stderr a terminal (a pty) or a pipe, notes when each
// progress report arrives, and compares the time left it shows at 25, 50 and
// 75 % with the time the run really had left.
//
//   star290_bench_eta pty|pipe COLUMNS TRACE_FILE -- STAR290 ARGS...
//
// Prints one line per mark: "MARK SECONDS SHOWN IMPLIED TRUTH RATIO", where
// SHOWN is the time left the first report at or past the mark showed ("0:42",
// "few" for "a few seconds", or "-" where it showed none: a run not yet 2
// seconds old shows none), IMPLIED the time left its share implies (elapsed /
// share - elapsed, at the moment it arrived), TRUTH the run's real time left
// then and RATIO the larger of ESTIMATE / TRUTH and its inverse, the estimate
// being SHOWN where it is a figure, else IMPLIED. TRACE_FILE gets every report: its arrival,
// share and text.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

struct report {
  double at = 0.0;  // seconds since the start
  double share = 0.0;
  std::string left;  // as shown, or empty
  std::string text;
};

// "1:05" or "1:02:03" in seconds.
double seconds_of(const std::string& text) {
  double seconds = 0.0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t colon = text.find(':', at);
    seconds = seconds * 60.0 + std::atof(text.substr(at, colon - at).c_str());
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return seconds;
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
    std::fprintf(stderr, "usage: %s pty|pipe COLUMNS TRACE_FILE -- STAR290 ARGS...\n", argv[0]);
    return 2;
  }
  const bool pty = std::strcmp(argv[1], "pty") == 0;
  const int columns = std::atoi(argv[2]);
  const char* trace_path = argv[3];

  int reader = -1;
  int writer = -1;
  if (pty) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    if (openpty(&reader, &writer, nullptr, nullptr, &size) != 0) return 3;
  } else {
    int ends[2];
    if (pipe(ends) != 0) return 3;
    reader = ends[0];
    writer = ends[1];
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(writer, 2);
    close(reader);
    close(writer);
    execv(argv[5], argv + 5);
    _exit(127);
  }
  close(writer);

  std::vector<report> reports;
  const std::regex share_re(R"((\d+\.\d)%)");
  const std::regex left_re(R"(((\d+(:\d\d)+)|a few seconds) left)");
  std::string pending;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(reader, chunk, sizeof chunk);
    if (n <= 0) break;  // EOF, or EIO once the pty's last writer has gone
    const double at = since(start);
    pending.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find_first_of("\r\n")) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      std::smatch share;
      if (!std::regex_search(line, share, share_re)) continue;
      report r;
      r.at = at;
      r.share = std::atof(share[1].str().c_str()) / 100.0;
      std::smatch left;
      if (std::regex_search(line, left, left_re)) r.left = left[2].matched ? left[2].str() : "few";
      r.text = line;
      reports.push_back(r);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  const double total = since(start);

  if (std::FILE* trace = std::fopen(trace_path, "w")) {
    for (const report& r : reports)
      std::fprintf(trace, "%.3f %.3f %s\n", r.at, r.share, r.text.c_str());
    std::fprintf(trace, "%.3f end\n", total);
    std::fclose(trace);
  }
  for (const double mark : {0.25, 0.50, 0.75}) {
    const report* found = nullptr;
    for (const report& r : reports) {
      if (r.share >= mark) {
        found = &r;
        break;
      }
    }
    if (found == nullptr || found->share <= 0.0) {
      std::printf("%.0f%% - - - - -\n", mark * 100);
      continue;
    }
    const double implied = found->at / found->share - found->at;
    const double truth = total - found->at;
    const bool figure = !found->left.empty() && found->left != "few";
    const double estimate = figure ? seconds_of(found->left) : implied;
    const double ratio =
        estimate > 0 && truth > 0 ? std::max(estimate / truth, truth / estimate) : 0;
    std::printf("%.0f%% %.2f %s %.2f %.2f %.2f\n", mark * 100, found->at,
                found->left.empty() ? "-" : found->left.c_str(), implied, truth, ratio);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
