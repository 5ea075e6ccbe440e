#include "app/error_report.h"

#include "io/error_words.h"
#include "io/io_error.h"

namespace star290::app {
namespace {

// The words as a sentence: a capital first letter and a full stop.
QString sentence(const std::string& words) {
  QString text = QString::fromStdString(words);
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  if (!text.endsWith('.')) text += '.';
  return text;
}

}  // namespace

QString error_box_message(const std::exception& error) {
  QString text = QString::fromStdString(error_box_text(error.what()));
  const auto* file_error = dynamic_cast<const io_error*>(&error);
  if (file_error == nullptr || file_error->path().empty()) return text;
  // The window chooses where to write with its Output folder box.
  const error_words words = words_for(
      *file_error, {"choose another Output folder", "choose an Output folder you may write to"});
  text += "\n\n" + QString::fromStdString(words.path);
  if (!words.reason.empty()) text += "\n" + sentence(words.reason);
  if (!words.hint.empty()) text += "\n" + sentence(words.hint);
  return text;
}

}  // namespace star290::app
