#pragma once
// The Excel import's own check inside a running program: the template
// workbook previews, the dialog shows a preview, and a list can be
// registered, found, switched off and deleted, all in a temporary store.
#include "foundation/json.h"

namespace velmora::desktop_modern {
class ModernWindow;
}

namespace velmora::excel_terms_ui {

// {"template": true, "xls_reader", "preview_ui": true, "register_toggle_delete": true}.
// A failed condition is an AssertionError; other failures pass through.
// The store's base folder is restored and the temporary folder removed in
// every case. Runs on the UI thread.
Json self_check(desktop_modern::ModernWindow& window);

}  // namespace velmora::excel_terms_ui
