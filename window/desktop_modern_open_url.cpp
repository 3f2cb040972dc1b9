/*
 * Opens a web address in the browser only after official_url has accepted it, and reports a
 * refusal, an empty result or a browser that fails to open through the window's feedback line.
 */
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
  // An empty result raises no error, so it needs its own message here and never reaches the
  // browser.
  if (checked.empty()) {
    window.feedback("공식 원문 주소를 확인할 수 없습니다.");
    return;
  }
  // Strict: the checked text is opened as it stands, never "repaired".
  if (!prompts::open_url(QUrl(QString::fromStdString(checked), QUrl::StrictMode)))
    window.feedback("브라우저를 열지 못했습니다. 기본 브라우저 설정을 확인해 주세요.");
}

}  // namespace velmora::desktop_modern
