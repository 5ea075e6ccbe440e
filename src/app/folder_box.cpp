/*
 * Fills an edit box with a folder from either of two sources: a click on the browse button, which
 * runs the chooser callback, or a drop caught by an event filter on the box. Both end in setText
 * with native separators.
 */
#include "app/folder_box.h"

#include <QAbstractButton>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "window/folder_choice.h"

namespace star290::app {

folder_box::folder_box(QLineEdit& box, QAbstractButton& browse, QString caption,
                       folder_chooser choose)
    : QObject(&box), box_(box), caption_(std::move(caption)), choose_(std::move(choose)) {
  // The box is also this object's parent, so Qt deletes the filter with it.
  box_.installEventFilter(this);
  connect(&browse, &QAbstractButton::clicked, this, &folder_box::browse);
}

void folder_box::browse() {
  const QString start = QString::fromStdString(
      window::chooser_start(box_.text().toStdString(), QDir::homePath().toStdString()));
  const QString chosen = choose_(caption_, start);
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
  // Drag enter and move must be accepted as well, or Qt would not deliver the drop. Only the drop
  // itself changes the text.
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) box_.setText(QDir::toNativeSeparators(folder));
  return true;
}

QString dropped_folder(const QMimeData& data) {
  // Web links are skipped; the first local file decides, and later ones are not looked at.
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile())
      return QString::fromStdString(window::dropped_folder(url.toLocalFile().toStdString()));
  }
  return {};
}

}  // namespace star290::app
