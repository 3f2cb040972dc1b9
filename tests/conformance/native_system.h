#pragma once
// What the native back end does outside the facade: the facade only reads
// the registry and cannot press another window's buttons.
#include <string>

namespace conformance {

void native_set_registry_string(const std::u16string& key, const std::u16string& name,
                                const std::u16string& value);
void native_set_registry_dword(const std::u16string& key, const std::u16string& name,
                               unsigned long value);
void native_remove_registry_key(const std::u16string& key);
// Watches for the message box titled caption and presses button id in it.
void native_answer_message_box(const std::u16string& caption, int id);

}  // namespace conformance
