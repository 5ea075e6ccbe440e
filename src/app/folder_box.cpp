#include "app/folder_box.h"

#include <QAbstractButton>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace star290::app {

folder_box::folder_box(QLineEdit& box, QAbstractButton& browse, QString caption,
                       folder_chooser choose)
    : QObject(&box), box_(box), caption_(std::move(caption)), choose_(std::move(choose)) {
  box_.installEventFilter(this);
  connect(&browse, &QAbstractButton::clicked, this, &folder_box::browse);
}

void folder_box::browse() {
  const QString chosen = choose_(caption_, chooser_start(box_.text()));
  if (!chosen.isEmpty()) box_.setText(QDir::toNativeSeparators(chosen));
}

bool folder_box::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched != &box_ ||
      (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
    return QObject::eventFilter(watched, event);
  // Dragged text and everything else keep the edit box's own handling.
  auto* drop = static_cast<QDropEvent*>(event);
  const QString folder = drop->mimeData() ? dropped_folder(*drop->mimeData()) : QString();
  if (folder.isEmpty()) return QObject::eventFilter(watched, event);
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) box_.setText(QDir::toNativeSeparators(folder));
  return true;
}

QString dropped_folder(const QMimeData& data) {
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    const QFileInfo dropped(url.toLocalFile());
    return QDir::cleanPath(dropped.isDir() ? dropped.absoluteFilePath() : dropped.absolutePath());
  }
  return {};
}

QString chooser_start(const QString& text) {
  QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(text));
  while (!QFileInfo(folder).isDir()) {
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent == folder) break;
    folder = parent;
  }
  return folder;
}

}  // namespace star290::app
