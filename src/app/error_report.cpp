#include "app/error_report.h"

#include <cerrno>
#include <cstring>

#include "io/io_error.h"

namespace star290::app {

QString plain_reason(int code) {
  switch (code) {
    case 0:
      return {};
    case EACCES:
    case EPERM:
      return "The file or its folder is read-only, or you may not write there.";
    case EROFS:
      return "The disk holding it can only be read.";
    case ENOSPC:
      return "There is no room left on the disk.";
    case EDQUOT:
      return "Your share of the disk is used up.";
    case ENOENT:
      return "The folder does not exist.";
    case ENOTDIR:
      return "Part of the path is a file, not a folder.";
    case EISDIR:
      return "There is a folder of that name in the way.";
    case EEXIST:
      return "There is a file of that name in the way.";
    case EMFILE:
    case ENFILE:
      return "Too many files are open at once.";
    case EFBIG:
      return "The file has reached the largest size allowed.";
    case EIO:
      return "The disk reported a fault.";
    case EBADMSG:
      return "Its compressed data is damaged.";
    case ENAMETOOLONG:
      return "The name is too long.";
    default:
      return QString::fromLocal8Bit(std::strerror(code)) + ".";
  }
}

QString error_box_message(const std::exception& error) {
  QString text = QString::fromStdString(error_box_text(error.what()));
  const auto* file_error = dynamic_cast<const io_error*>(&error);
  if (file_error == nullptr || file_error->path().empty()) return text;
  text += "\n\n" + QString::fromStdString(file_error->path());
  const QString reason = plain_reason(file_error->code());
  if (!reason.isEmpty()) text += "\n" + reason;
  return text;
}

}  // namespace star290::app
