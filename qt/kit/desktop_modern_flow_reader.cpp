/*
 * Keeps a text browser as tall as its document by refitting whenever the layout reports a new size
 * or the widget is resized.
 */
#include "qt/kit/desktop_modern_flow_reader.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace velmora::desktop_modern {

int flow_height(double document_height) {
  // A height of 500.3 gives 501 + 8 = 509; 100.2 gives 109, raised to 120.
  const double wanted = std::ceil(document_height) + 8;
  return static_cast<int>(std::clamp(wanted, 120.0, 20000.0));
}

FlowReader::FlowReader() {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this](const QSizeF&) { fit_content(); });
}

void FlowReader::fit_content() {
  const int height = flow_height(document()->size().height());
  if (height != this->height()) setFixedHeight(height);
}

void FlowReader::resizeEvent(QResizeEvent* event) {
  QTextBrowser::resizeEvent(event);
  // Runs on a later loop turn, and not at all if the reader is deleted first.
  QTimer::singleShot(0, this, [this] { fit_content(); });
}

}  // namespace velmora::desktop_modern
