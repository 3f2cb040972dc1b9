// What each recorded key, preset and restart does to the shortcut dialog.
#include <QStringList>

#include "foundation/errors.h"
#include "window/desktop_shortcuts_dialog.h"
#include "windows/win32/hotkeys/desktop_win32_hotkeys.h"

namespace velmora::desktop_shortcuts {

using desktop_win32::HOTKEY_MODIFIERS;

// Modifiers add up even after they are let go: Ctrl, then Shift, gives 2 | 4 = 6. Any new modifier
// drops the candidate held so far.
void ShortcutDialog::record_modifier(int flags) {
  chosen.reset();
  save->setEnabled(false);
  pending_modifiers |= flags;
  QStringList names;
  for (const auto& modifier : HOTKEY_MODIFIERS) {
    if ((pending_modifiers & modifier.value) == 0) continue;
    const QString name = QString::fromUtf8(modifier.name.data(), modifier.name.size());
    names << name.left(1).toUpper() + name.mid(1).toLower();
  }
  preview->setText(names.join(" + ") + " + …");
  message->setText(
      "이제 영문·숫자 또는 Space를 누르세요.\n앞서 누른 Ctrl·Alt·Shift 키는 놓아도 됩니다.");
}

void ShortcutDialog::record_key(int flags, int key) {
  // The three special keys are tested before pending_modifiers is merged, so Esc still cancels
  // after a tapped Ctrl. Enter and Tab are special only while a candidate is held.
  if (flags == 0 && key == 27) {
    reject();
    return;
  }
  if (flags == 0 && key == 13 && chosen) {
    accept_candidate();
    return;
  }
  if (flags == 0 && key == 9 && chosen) {
    recording = false;
    if (capture) capture->set_enabled(false);
    buttons_take_enter(true);
    save->setDefault(true);
    save->setFocus();
    return;
  }
  // A tapped Ctrl leaves 2 pending; T then arrives with flags 0 and is recorded as 0 | 2. Pending
  // flags are cleared even if the key is refused, so the next try starts fresh.
  flags |= pending_modifiers;
  pending_modifiers = 0;
  chosen.reset();
  save->setEnabled(false);
  try {
    const std::string candidate = desktop_win32::format_hotkey(flags, key);
    const std::string other = other_value ? other_value() : std::string();
    // Parsed hotkeys are compared, not texts, so a different spelling of the same keys still
    // clashes. chosen is set only after this check, so a refusal leaves it empty.
    if (!other.empty() &&
        desktop_win32::hotkey(Json(candidate)) == desktop_win32::hotkey(Json(other)))
      throw ValueError("다른 모드와 같은 단축키입니다. 의사용·약사용은 서로 다르게 지정해 주세요.");
    chosen = candidate;
  } catch (const ValueError& refusal) {
    preview->setText("다른 키 조합을 눌러 주세요");
    message->setText(QString::fromUtf8(refusal.what()));
    return;
  }
  preview->setText(display_form(QString::fromStdString(*chosen)));
  message->setText(
      "키를 모두 놓은 뒤 「이 키로 지정」을 누르세요.\n지정 후 설정 화면에서 「설정 저장」을 "
      "누르면 적용됩니다.");
}

void ShortcutDialog::keys_released() {
  save->setEnabled(chosen.has_value());
}

// The first list entry carries no data and is ignored. Events already queued are thrown away, or
// the next poll would record them over the preset.
void ShortcutDialog::select_preset(int index) {
  const QString value = presets->itemData(index).toString();
  if (value.isEmpty()) return;
  pending_modifiers = 0;
  recording = false;
  if (capture) {
    capture->set_enabled(false);
    while (capture->take_event()) {
    }
  }
  const auto pair = desktop_win32::hotkey(Json(value.toStdString()));
  // 15 is 1 + 2 + 4 + 8, the four modifier bits; any other flag is masked off.
  record_key(pair.flags & 15, pair.key);
  // No key release will follow a list choice, so the button is enabled directly.
  keys_released();
  if (chosen)
    message->setText("「이 키로 지정」을 누른 뒤, 설정 화면에서 「설정 저장」을 누르세요.");
}

void ShortcutDialog::restart() {
  chosen.reset();
  save->setEnabled(false);
  buttons_take_enter(false);
  recording = true;
  pending_modifiers = 0;
  presets->setCurrentIndex(0);
  if (capture) capture->set_enabled(true);
  preview->setText("키 입력을 기다리는 중…");
  message->setText("Ctrl을 눌렀다 놓고, 다음 키를 누르세요. 두 키를 함께 눌러도 됩니다.");
  setFocus();
}

void ShortcutDialog::accept_candidate() {
  // The button's state counts too: Enter pressed before the keys were released must not accept.
  if (chosen && save->isEnabled()) accept();
}

// While keys are recorded, Enter is a key to record and no button takes it.
// Once the Tab rule has stopped recording, Enter on a focused button presses
// that button (Qt's auto-default), never the default "이 키로 지정" behind it.
void ShortcutDialog::buttons_take_enter(bool take) {
  for (QPushButton* each : {retry, cancel, save}) {
    each->setAutoDefault(take);
    if (!take) each->setDefault(false);
  }
}

}  // namespace velmora::desktop_shortcuts
