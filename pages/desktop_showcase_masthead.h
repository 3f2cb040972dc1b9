#pragma once
// The showcase pages' text line and their newspaper masthead.
#include <QBoxLayout>
#include <QLabel>
#include <QString>

namespace velmora::desktop_showcase {

// A plain-text label that wraps to the width the layout gives it instead of
// widening the page (size policy Ignored x Preferred).
QLabel* readable(const QString& text = {}, const QString& kind = "muted");

// Adds the masthead to column: name and status line, the showcase title,
// the subtitle and a double rule. The open page's masthead sits in one
// widget of its own (spacing 6); pending (the coming-soon page) adds the
// parts straight into column. Returns the title label.
QLabel* masthead(QBoxLayout* column, bool pending = false);

}  // namespace velmora::desktop_showcase
