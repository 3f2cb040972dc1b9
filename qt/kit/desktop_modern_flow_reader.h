#pragma once
// A read-only rich-text view as high as its document, so it scrolls with
// the page around it instead of by itself.
#include <QTextBrowser>

namespace velmora::desktop_modern {

class FlowReader : public QTextBrowser {
 public:
  FlowReader();
  // Fixes the height to the document's, plus 8, within 120..20000 pixels.
  void fit_content();

 protected:
  // Fits again once the resize is done and the text re-wrapped.
  void resizeEvent(QResizeEvent* event) override;
};

// The height fit_content gives a document of that height (fractional pixels).
int flow_height(double document_height);

}  // namespace velmora::desktop_modern
