// What a run could not take from its inputs, as typed values, and the words
// every front end says it in.
//
// The run notes a loss as it meets it: one entry for every input and kind of
// loss, however many passes meet it again. The account goes to the host at
// the end of every pass and with the run's end; the terminal prints its
// words once, the window shows the same words in one place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/io_error.h"
#include "run/run_events.h"

namespace star290 {

enum class loss_kind : std::uint8_t {
  missing,           // there is no file of that name, nor its compressed form
  unreadable,        // nothing of it could be read (a folder, no permission, damaged data)
  damaged_part_way,  // compressed data damaged after some records: those before are kept
  cut_record,        // it ends inside a record, whose bytes are left out
  unusable_lines,    // Tycho-2 lines whose fields cannot be read
};

struct input_loss {
  loss_kind kind = loss_kind::missing;
  catalogue_id catalogue = catalogue_id::ucac4;
  int input = 0;       // 0-based, in sweep order: the Tycho-2 file index, or zone - 1
  std::string name;    // the input's name: "z400", "tyc2.dat.05"
  std::string path;    // the file on disk, by its own name: ".../z400.gz" when compressed
  int code = 0;        // unreadable, damaged_part_way: errno; 0 when the contents are at fault
  std::string reason;  // unreadable, damaged_part_way: the error's words
  std::int64_t bytes_left_out = 0;       // cut_record
  std::int64_t unusable_lines = 0;       // unusable_lines
  std::int64_t first_unusable_line = 0;  // unusable_lines: 1-based
  std::int64_t stars_kept = 0;           // damaged_part_way: written from it, in every pass so far
};

class input_losses {
 public:
  // An input that could not be read, or was found damaged part way, in a
  // pass that wrote `stars_written` stars from it.
  void note_problem(catalogue_id catalogue, int input, std::string_view name,
                    const input_problem& problem, std::int64_t stars_written);
  // What a reader left out of an input it read through.
  void note_shortfall(catalogue_id catalogue, int input, std::string_view name,
                      std::string_view path, const read_shortfall& shortfall);

  // In the order they were first met.
  const std::vector<input_loss>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  input_loss& entry(loss_kind kind, catalogue_id catalogue, int input);

  std::vector<input_loss> entries_;
};

// The losses in sentences, folded: the files missing, or unreadable for one
// reason, as ranges of names by catalogue and folder ("601 of 900 UCAC4 zone
// files are missing from u4b: z300-z900"); every file damaged part way with
// the stars kept from it; the files that end inside a record with the bytes
// left out; the unusable Tycho-2 lines with the first of them. `dash` stands
// between the ends of a range.
std::vector<std::string> loss_report(const std::vector<input_loss>& losses, std::string_view dash);

// What the database lacks, for the line that ends a run: "the stars of 601
// missing input files and 3 unusable Tycho-2 lines"; empty when it lacks
// nothing.
std::string lack_summary(const std::vector<input_loss>& losses);

}  // namespace star290
