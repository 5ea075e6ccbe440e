// A folder box: a one-line edit box holding a folder, with a browse button
// beside it that opens the desktop's folder chooser at the box's folder, and
// which takes a folder dropped on it from the file manager (a dropped file
// gives its folder).
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QLineEdit;
class QMimeData;

namespace star290::app {

// Opens the folder chooser with a caption at a start folder; returns the
// chosen folder, or an empty text when the user cancels.
using folder_chooser = std::function<QString(const QString& caption, const QString& start)>;

class folder_box : public QObject {
  Q_OBJECT

 public:
  // Belongs to `box` and lives as long as it does.
  folder_box(QLineEdit& box, QAbstractButton& browse, QString caption, folder_chooser choose);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void browse();

  QLineEdit& box_;
  QString caption_;
  folder_chooser choose_;
};

// The folder that dropped data names (window::dropped_folder of its first
// local file URL); empty when the data holds no local file.
QString dropped_folder(const QMimeData& data);

}  // namespace star290::app
