/*
 * Builds the recording dialog and routes keys into it from two sources. A timer drains the capture
 * source, and while recording is on, Qt key events are translated by qt_key; both end in
 * record_modifier, record_key and keys_released, which manage the candidate in chosen. showEvent
 * turns on the controller's capture mode once. Accepting and rejecting both pass through done,
 * which stops the timer, closes the source and ends the mode.
 */
#include "window/desktop_shortcuts_dialog.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <array>

#include "foundation/errors.h"
#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "window/desktop_shortcuts_keys.h"

namespace velmora::desktop_shortcuts {

using desktop_modern::box;
using desktop_modern::button;
using desktop_modern::guarded;
using desktop_modern::label;

namespace {

// Kept in the stored spelling, because the raw string becomes the item data that select_preset
// parses; display_form adds the spaces for the list only.
constexpr std::array<const char*, 4> PRESETS{"Ctrl+Space", "Ctrl+Shift+T", "Alt+F9", "F8"};

// A missing value, or one that is not an integer, such as 1.25 or "125", gives 100.
int font_scale(const Json& settings) {
  const auto found = settings.find("font_scale");
  if (found == settings.end() || !found->is_number_integer()) return 100;
  return found->get<int>();
}

// Shift, Ctrl, Alt and both Win keys. The left and right codes of the first three need no entry,
// since qt_key folds them.
bool modifier_key(int key) {
  return key == 16 || key == 17 || key == 18 || key == 91 || key == 92;
}

}  // namespace

QString display_form(const QString& stored) {
  QString shown = stored;
  return shown.replace("+", " + ");
}

ShortcutDialog::ShortcutDialog(desktop_modern::AppController& controller, const QString& title,
                               const QString& current, OtherValue other_value, QWidget* parent,
                               CaptureFactory capture_factory)
    : QDialog(parent),
      controller(controller),
      other_value(std::move(other_value)),
      capture_factory(std::move(capture_factory)) {
  setWindowTitle(title + " 단축키 변경");
  setModal(true);
  // Without this an input method could take the letters for composing, and they would not arrive
  // as plain key presses.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setFocusPolicy(Qt::StrongFocus);
  setStyleSheet(
      QString::fromStdString(desktop_modern_style::scaled_style(font_scale(controller.settings())) +
                             "QLabel#shortcutPreview { background:white; border:2px solid #13775d; "
                             "border-radius:12px; padding:18px; font-weight:600; }"));

  QBoxLayout* layout = box(this, 24, 14);
  layout->addWidget(label("사용할 단축키를 눌러 주세요", "sectionTitle", true));
  layout->addWidget(label("현재: " + display_form(current), "muted", true));
  preview = label("키 입력을 기다리는 중…", "shortcutPreview", true);
  preview->setAccessibleName("새 단축키");
  layout->addWidget(preview);
  message =
      label("Ctrl을 눌렀다 놓고, 다음 키를 누르세요.\n두 키를 함께 눌러도 됩니다.", "muted", true);
  layout->addWidget(message);
  layout->addWidget(
      label("일반 키는 Ctrl·Alt·Win 중 하나와 함께, F1~F24는 단독으로도 지정할 수 "
            "있습니다. Esc는 취소입니다.",
            "muted", true));
  layout->addWidget(label("또는 목록에서 선택하세요", "muted", true));

  presets = new QComboBox;
  presets->setAccessibleName("단축키 목록에서 선택");
  presets->addItem("단축키 선택…");
  QStringList values;
  // The current hotkey leads and duplicates are dropped: with "F8" current the list is F8,
  // Ctrl+Space, Ctrl+Shift+T, Alt+F9.
  for (const QString& value : QStringList{current} + QStringList{PRESETS.begin(), PRESETS.end()})
    if (!value.isEmpty() && !values.contains(value)) values << value;
  for (const QString& value : values)
    presets->addItem(display_form(value), value);
  // activated fires on a user's choice only, so the setCurrentIndex(0) in restart does not come
  // back into select_preset.
  connect(presets, &QComboBox::activated, this,
          [this](int index) { guarded("the preset list", [&] { select_preset(index); }); });
  layout->addWidget(presets);
  layout->addStretch();

  QBoxLayout* row = box(nullptr, 0, 10, true);
  retry = button(
      "다시 누르기", [this] { restart(); }, "quiet");
  cancel = button("취소", [this] { reject(); });
  save = button(
      "이 키로 지정", [this] { accept_candidate(); }, "primary");
  buttons_take_enter(false);
  save->setEnabled(false);
  row->addWidget(retry);
  row->addStretch();
  row->addWidget(cancel);
  row->addWidget(save);
  layout->addLayout(row);
  // Never smaller than its texts at the font step in force (the preview
  // shows the whole key), at least 420 wide; 620 x 390 where there is room.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  preview->setMinimumWidth(420 - 2 * 24);
  desktop_modern::fit_dialog(this, parent, 620, 390);
  // The least height of a window's layout leaves out what wrapped texts need
  // at its width; a larger font step may need more than 390.
  ensurePolished();
  // The polish puts the style sheet's fonts in force before measuring. If height() is 390 and the
  // texts need 450, the dialog is fitted again at 450.
  if (const int need = layout->totalHeightForWidth(width()); need > height())
    desktop_modern::fit_dialog(this, parent, 620, need);

  // Left stopped here; start_capture starts it once the source is in place.
  timer = new QTimer(this);
  timer->setInterval(15);
  connect(timer, &QTimer::timeout, this,
          [this] { guarded("the shortcut capture", [&] { poll(); }); });
  // Set last, because until the constructor has run, the record functions could write through
  // label and button pointers that are not yet set.
  built_ = true;
}

// A dialog can be shown more than once, for example after being hidden, so started lets only the
// first show begin a capture. It is set before the calls that may fail, so done still ends the
// mode.
void ShortcutDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (started) return;
  started = true;
  guarded("the shortcut dialog", [&] {
    controller.begin_shortcut_capture();
    start_capture();
  });
}

// A factory given by the caller wins over the system capture. Under controller.testing() without a
// factory, capture stays null and keys come only through qt_fallback.
void ShortcutDialog::start_capture() {
  try {
    const auto handle = static_cast<std::intptr_t>(winId());
    if (capture_factory)
      capture = capture_factory(handle);
    else if (!controller.testing())
      capture = system_capture(handle);
    timer->start();
    setFocus();
  } catch (const OsError& error) {
    recording = false;
    message->setText(desktop_modern::message_after(
        "키 입력을 준비하지 못했습니다. 취소한 뒤 다시 시도해 주세요.\n", error));
    save->setEnabled(false);
  } catch (const RuntimeError& error) {
    recording = false;
    message->setText(desktop_modern::message_after(
        "키 입력을 준비하지 못했습니다. 취소한 뒤 다시 시도해 주세요.\n", error));
    save->setEnabled(false);
  }
}

// Empties the queue on each tick. capture is tested again every round because a handled key can
// end the dialog, and done then resets the pointer.
void ShortcutDialog::poll() {
  while (capture) {
    const auto item = capture->take_event();
    if (!item) return;
    switch (item->kind) {
      case inline_assist::EventKind::released:
        // Letting go of Ctrl while T is still down is not enough; the candidate is unlocked when
        // the last key is up.
        if (item->all_released) keys_released();
        break;
      case inline_assist::EventKind::modifier:
        record_modifier(item->flags);
        break;
      case inline_assist::EventKind::key:
        record_key(item->flags, item->vk);
        if (!isVisible()) return;
        break;
      default:
        break;
    }
  }
}

// With recording off, keys take the normal dialog route, so Tab and Enter work on the buttons.
bool ShortcutDialog::event(QEvent* event) {
  if (built_ && recording && qt_fallback(event)) return true;
  return QDialog::event(event);
}

bool ShortcutDialog::qt_fallback(QEvent* event) {
  switch (event->type()) {
    // Accepting the override makes Qt deliver the combination as a key press instead of triggering
    // a shortcut bound to it.
    case QEvent::ShortcutOverride:
      event->accept();
      return true;
    case QEvent::KeyPress: {
      const auto& press = static_cast<const QKeyEvent&>(*event);
      guarded("a recorded key", [&] {
        const auto [flags, key] = qt_key(press);
        if (modifier_key(key))
          record_modifier(flags);
        else if (!press.isAutoRepeat())
          record_key(flags, key);
      });
      event->accept();
      return true;
    }
    case QEvent::KeyRelease:
      guarded("a released key", [&] { keys_released(); });
      event->accept();
      return true;
    default:
      return false;
  }
}

// The timer stops first so that no poll meets a source being closed. started is cleared before the
// mode is ended, so a second call does not end it twice.
void ShortcutDialog::done(int result) {
  timer->stop();
  if (capture) {
    guarded("closing the shortcut capture", [&] { capture->close(); });
    capture.reset();
  }
  if (started) {
    started = false;
    guarded("ending the shortcut capture", [&] { controller.end_shortcut_capture(); });
  }
  QDialog::done(result);
}

}  // namespace velmora::desktop_shortcuts
