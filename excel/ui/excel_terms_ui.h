#pragma once
// Entry points of the Excel import's user interface: the manager that the
// pages' Excel buttons open, the guide's heading and picture, and the
// program's assets folder where the sample workbooks lie.
#include <QLabel>
#include <filesystem>
#include <string>

namespace velmora::desktop_modern {
class ModernWindow;
}

namespace velmora::excel_terms_ui {

// The program folder's "assets".
std::filesystem::path assets();

// A new import dialog over the window, run modally until it closes.
void open_manager(desktop_modern::ModernWindow& window);
// Makes open_manager what the pages' Excel buttons open; called once at start.
void install();

// "E열에 단어만 적으면 됩니다!" in the edition's accent colour.
QLabel* example_heading();
// The example picture scaled to width; empty when the picture is missing.
QLabel* example_picture(int width = 960);

}  // namespace velmora::excel_terms_ui
