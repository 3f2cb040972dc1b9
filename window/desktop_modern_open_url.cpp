#include <QUrl>
#include <string>

#include "foundation/errors.h"
#include "pharmacy/pharmacy_workflow_products.h"
#include "window/desktop_modern_prompts.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_modern {

void open_official(WindowServices& window, const QString& url) {
  std::string checked;
  try {
    checked = pharmacy_workflow::official_url(url.toStdString());
  } catch (const ValueError& refusal) {
    window.feedback(QString::fromUtf8(refusal.what()));
    return;
  }
  if (checked.empty()) {
    window.feedback("공식 원문 주소를 확인할 수 없습니다.");
    return;
  }
  // Strict: the checked text is opened as it stands, never "repaired".
  prompts::open_url(QUrl(QString::fromStdString(checked), QUrl::StrictMode));
}

}  // namespace velmora::desktop_modern
