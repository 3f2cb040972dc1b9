/*
 * Holds the application's base Qt style sheet as a fixed table of selector and declaration pairs
 * and joins it into one string. build_style() takes that string, appends the rules that need image
 * paths and swaps the edition's colours; scaled_style() then rewrites the font sizes of the
 * finished sheet. Both of these later steps are plain text matching, so the exact spelling of
 * colours and sizes in the table is part of how it works.
 */
#include "qt/desktop_modern_style_sheet.h"

#include <string_view>

namespace velmora::desktop_modern_style {
namespace {

// Both members are views of string literals, which live as long as the program, so the table owns
// and copies nothing. Text built at run time must not be stored here unless it lives as long as
// the table does.
struct Rule {
  // May be a comma-separated list: the shared focus entry names seven widget kinds and gives them
  // one border. In Qt a type name matches subclasses too, and QLabel is a QFrame, so a QFrame
  // entry without an object name would also reach the labels; the QFrame entries here all carry
  // one.
  std::string_view selector;
  // Declarations end with their own semicolon; base_sheet() adds the braces. Colours that should
  // follow the edition must be lower-case six-digit hex, because edition_style() is
  // case-sensitive: "#204FD2" would stay blue in the pharmacist edition. Font sizes must read like
  // "font-size: 17px", with one space and whole pixels, because scale_font_sizes() looks for just
  // that pattern; "font-size:17px" would not be scaled.
  std::string_view declarations;
};

// Where matching rules set the same property, Qt takes the more specific selector and, at equal
// weight, the later one, so the order of entries matters. QPushButton:hover, :pressed and :focus
// weigh the same: a pressed button is normally hovered too and gets #dce1ee because :pressed
// follows :hover, and a focused one keeps its #204fd2 border under the pointer because :focus
// follows both. An object name outweighs a state: the border colour of QPushButton#primary beats
// QPushButton:focus wherever the two stand, so such kinds need focus entries of their own.
constexpr Rule RULES[] = {
    {"QWidget", "font-family: '맑은 고딕'; font-size: 17px; color: #192738;"},
    {"QMainWindow, QWidget#shell", "background: #f5f7fb;"},
    {"QFrame#sidebar", "background: #ffffff; border-right: 1px solid #dce3ed;"},
    {"QFrame#topbar", "background: #ffffff; border-bottom: 1px solid #dce3ed;"},
    {"QFrame#card", "background: #ffffff; border: 1px solid #dce3ed; border-radius: 16px;"},
    {"QFrame#hero", "background: #f2f6ff; border: 1px solid #d4d9e7; border-radius: 18px;"},
    {"QFrame#showcaseCard", "background: #ffffff; border: 1px solid #dbdee5; border-radius: 16px;"},
    {"QLabel#adBadge", "color: #795120; font-size: 15px; font-weight: 700;"},
    {"QLabel#showcaseNotice",
     "color: #714f29; background: #fff4df; border-radius: 10px; padding: 12px 14px; font-size: "
     "16px;"},
    {"QLabel#showcaseBody", "font-size: 18px; color: #333a4c;"},
    {"QLabel#shopPrice", "font-size: 17px; font-weight: 700; color: #444b60;"},
    {"QPushButton#shopPicture",
     "background: #eeeee3; border: 1px solid #dedecf; border-radius: 2px; padding: 0;"},
    {"QPushButton#shopPicture:hover", "background: #e7eadb; border-color: #929aaf;"},
    {"QPushButton#shopPicture:focus", "border: 2px solid #204fd2;"},
    {"QPushButton#showcaseTab", "border: 2px solid #d5d8e1; font-size: 19px; padding: 13px 12px;"},
    {"QPushButton#showcaseTab:checked",
     "color: #0d2360; background: #e6e9f2; border-color: #8e9bbd;"},
    {"QPushButton#showcaseTab:focus", "border-color: #204fd2;"},
    {"QLabel", "background: transparent; border: none;"},
    {"QLabel#title", "font-size: 29px; font-weight: 700;"},
    {"QLabel#sectionTitle", "font-size: 21px; font-weight: 700;"},
    {"QLabel#muted", "color: #526171; font-size: 15px;"},
    {"QLabel#error", "color: #a12622; font-size: 15px; font-weight: 600;"},
    {"QLabel#eyebrow", "color: #162e71; font-size: 15px; font-weight: 700;"},
    {"QLabel#brand", "font-size: 21px; font-weight: 700;"},
    {"QPushButton#brand",
     "color: #192738; font-size: 21px; font-weight: 700; background: transparent; border: none; "
     "padding: 4px 6px;"},
    {"QPushButton#brand:hover", "background: #eaf0ff;"},
    {"QPushButton#brand:focus", "border: 2px solid #204fd2;"},
    {"QLabel#status", "color: #2e3959; font-size: 15px;"},
    {"QLabel#message",
     "color: #2c3757; background: #eaf0ff; padding: 10px 14px; border-radius: 9px;"},
    {"QPushButton",
     "background: #ffffff; border: 1px solid #cccfd9; border-radius: 10px; padding: 10px 16px; "
     "min-height: 24px; font-weight: 600; outline: none;"},
    {"QPushButton:hover", "background: #eff1f5; border-color: #828dac;"},
    {"QPushButton:pressed", "background: #dce1ee;"},
    {"QPushButton:focus, QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, "
     "QSpinBox:focus, QListWidget:focus",
     "border: 2px solid #204fd2;"},
    // The wider border takes its pixel from the padding: the text stays put.
    {"QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus", "padding: 10px 12px;"},
    {"QPushButton:disabled", "color: #858995; background: #f4f5f6; border-color: #e1e3e7;"},
    {"QPushButton#primary", "color: #ffffff; background: #204fd2; border-color: #204fd2;"},
    {"QPushButton#primary:hover", "background: #183fab;"},
    // Kinds that set their own border keep a focus mark the keyboard user can see.
    {"QPushButton#primary:focus", "border: 2px solid #e5ad36;"},
    {"QPushButton#excelImport",
     "color: #ffffff; background: #204fd2; border: 2px solid #183fab; font-size: 19px; "
     "font-weight: 700; padding: 12px 10px; min-height: 40px;"},
    {"QPushButton#excelImport:hover", "background: #183fab;"},
    {"QPushButton#excelImport:focus", "border: 2px solid #e5ad36;"},
    {"QPushButton#primary:disabled", "background: #9098ad; border-color: #9098ad;"},
    {"QPushButton#nav",
     "text-align: left; background: transparent; border: 2px solid transparent; padding: 12px "
     "10px; font-size: 16px; font-weight: 500; border-radius: 10px;"},
    {"QPushButton#nav:hover", "background: #f1f2f5;"},
    {"QPushButton#nav:checked", "background: #e6e9f2; color: #0e2462; font-weight: 700;"},
    {"QPushButton#nav:focus", "border-color: #204fd2;"},
    {"QPushButton#role",
     "background: #f4f5f7; border: 2px solid transparent; min-width: 142px; padding: 9px 14px;"},
    {"QPushButton#role:checked", "background: #e1e5f0; color: #0e2462; border-color: #aab4cf;"},
    {"QPushButton#role:focus", "border-color: #204fd2;"},
    {"QPushButton#chip",
     "padding: 7px 13px; min-height: 22px; border-radius: 9px; font-size: 15px; font-weight: 500;"},
    {"QPushButton#chip:checked", "color: #0d2360; background: #e6e9f2; border-color: #a3adc9;"},
    {"QPushButton#quiet",
     "border-color: transparent; background: transparent; color: #37415b; font-size: 15px;"},
    {"QPushButton#quiet:hover", "background: #eaecf1;"},
    {"QPushButton#quiet:checked", "background: #e6e9f2; color: #0e2462; font-weight: 700;"},
    {"QPushButton#quiet:focus", "border: 2px solid #204fd2;"},
    {"QPushButton#danger", "color: #994d3e; border-color: #dec7bf;"},
    {"QPushButton#danger:focus", "border: 2px solid #204fd2;"},
    {"QPushButton#chip:focus", "border: 2px solid #204fd2;"},
    {"QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox",
     "background: #ffffff; border: 1px solid #b9c7da; border-radius: 10px; padding: 11px 13px; "
     "selection-background-color: #d4daea; selection-color: #17213d;"},
    {"QLineEdit", "min-height: 27px;"},
    {"QSpinBox", "min-height: 25px; min-width: 64px;"},
    {"QLineEdit#search",
     "font-size: 20px; padding: 14px 16px; min-height: 30px; border-radius: 12px;"},
    {"QComboBox", "min-height: 25px; padding-right: 28px;"},
    {"QComboBox#toolbarFont", "padding: 7px 28px 7px 10px; min-height: 25px;"},
    {"QComboBox::drop-down", "width: 28px; border: none;"},
    {"QComboBox QAbstractItemView",
     "background: white; border: 1px solid #a8adbc; selection-background-color: #e1e5f0; "
     "selection-color: #17213d; padding: 6px; outline: none;"},
    {"QComboBox QAbstractItemView::item", "min-height: 38px; padding: 5px 10px;"},
    {"QCheckBox", "spacing: 10px; font-size: 15px; padding: 7px 0;"},
    {"QCheckBox::indicator", "width: 22px; height: 22px;"},
    {"QRadioButton",
     "spacing: 12px; padding: 8px 12px; border: 1px solid #cacfdb; border-radius: 10px;"},
    {"QRadioButton:checked", "background: #eaf0ff; border: 2px solid #204fd2; font-weight: 600;"},
    {"QRadioButton:focus", "border: 2px solid #204fd2;"},
    {"QRadioButton:checked:focus", "border: 2px solid #e5ad36;"},
    {"QRadioButton::indicator", "width: 22px; height: 22px;"},
    {"QListWidget",
     "background: white; border: 1px solid #dcdee5; border-radius: 12px; padding: 6px; outline: "
     "none;"},
    {"QListWidget::item", "border-radius: 9px;"},
    {"QListWidget::item:selected", "background: #eaf0ff; color: #17213d;"},
    {"QListWidget::item:hover", "background: #f1f2f6;"},
    {"QTextBrowser#reader",
     "background: white; border: none; border-radius: 0; padding: 4px 8px; font-size: 18px;"},
    {"QScrollArea", "background: transparent; border: none;"},
    {"QScrollArea > QWidget > QWidget", "background: transparent;"},
    {"QScrollBar:vertical",
     "background: #f1f2f4; width: 22px; margin: 4px 0; border-radius: 11px;"},
    {"QScrollBar::handle:vertical",
     "background: #8092b1; min-height: 48px; border-radius: 6px; margin: 0 3px;"},
    {"QScrollBar::handle:vertical:hover", "background: #656e87;"},
    {"QScrollBar::handle:vertical:pressed", "background: #3c496c;"},
    {"QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical",
     "height: 0; border: none; background: none;"},
    {"QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", "background: transparent;"},
    {"QScrollBar:horizontal",
     "background: #f1f2f4; height: 22px; margin: 0 4px; border-radius: 11px;"},
    {"QScrollBar::handle:horizontal",
     "background: #8092b1; min-width: 48px; border-radius: 6px; margin: 3px 0;"},
    {"QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal",
     "width: 0; background: none;"},
    {"QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal",
     "background: transparent;"},
    {"QSplitter::handle", "background: transparent; width: 12px; height: 12px;"},
    {"QSplitter::handle:hover", "background: #d2d7e4; border-radius: 5px;"},
    {"QMenu", "background: white; padding: 7px; border: 1px solid #c6cad5; border-radius: 8px;"},
    {"QMenu::item", "padding: 10px 22px; border-radius: 6px;"},
    {"QMenu::item:selected", "background: #e6e9f2;"},
    {"QToolTip", "background: #242b3d; color: white; border: none; padding: 8px; font-size: 15px;"},
    {"QDialog", "background: #f5f7fb;"},
    {"QFrame#newsPaper", "background: #faf8f1; border: 1px solid #dedbd1; border-radius: 3px;"},
    {"QLabel#newsMasthead",
     "font-family: '바탕', 'Batang', 'Georgia'; font-size: 42px; font-weight: 700; color: "
     "#262822;"},
    {"QLabel#newsMastheadCompact",
     "font-family: '바탕', 'Batang', 'Georgia'; font-size: 32px; font-weight: 700; color: "
     "#262822;"},
    {"QLabel#newsLead",
     "font-family: 'Georgia', '바탕'; font-size: 30px; font-weight: 700; color: #242720;"},
    {"QLabel#newsHeadline",
     "font-family: 'Georgia', '바탕'; font-size: 24px; font-weight: 700; color: #242720;"},
    {"QLabel#newsSection", "font-size: 21px; font-weight: 700; color: #262822;"},
    {"QLabel#newsKicker", "font-size: 15px; font-weight: 700; color: #52594d;"},
    {"QLabel#newsMeta", "font-size: 15px; color: #626459;"},
    {"QLabel#newsBody", "font-size: 18px; color: #34382e;"},
    {"QFrame#newsDoubleRule",
     "border-top: 3px solid #34382e; border-bottom: 1px solid #34382e; background: transparent;"},
    {"QFrame#newsArticle",
     "border: none; border-top: 1px solid #b9bbae; background: transparent; border-radius: 0;"},
    {"QFrame#newsControls", "border: none; background: transparent;"},
    {"QFrame#newsPaper QPushButton#quiet", "color: #393f4f; padding: 8px 10px;"},
    {"QLabel#pressEyebrow", "font-size: 15px; font-weight: 600; color: #6b6558;"},
    {"QLabel#pressStatus", "font-size: 16px; font-weight: 700; color: #795d35;"},
    {"QLabel#pressMasthead",
     "font-family: '바탕', 'Batang', 'Georgia'; font-size: 46px; font-weight: 700; color: "
     "#292b25;"},
    {"QLabel#pressShopMasthead",
     "font-family: '바탕', 'Batang', 'Georgia'; font-size: 34px; font-weight: 700; color: "
     "#292b25;"},
    {"QLabel#pressSubtitle", "font-size: 16px; color: #615f54;"},
    {"QLabel#pressSectionLine", "font-size: 15px; color: #605e54; padding-bottom: 5px;"},
    {"QFrame#pressLead",
     "border: none; border-top: 1px solid #b9b7a8; padding-top: 19px; padding-bottom: 9px;"},
    {"QLabel#pressHeadline",
     "font-family: '바탕', 'Batang', 'Georgia'; font-size: 34px; font-weight: 700; color: "
     "#2c2c26;"},
    {"QLabel#pressBody", "font-size: 17px; color: #56594e;"},
    {"QFrame#pressSeal", "border: 2px solid #b8a581; border-radius: 2px; background: #f3ecdd;"},
    {"QLabel#pressSealTitle",
     "font-family: '바탕', 'Batang', 'Georgia'; font-size: 35px; font-weight: 700; color: "
     "#795d35;"},
    {"QLabel#pressSealNote", "font-size: 16px; color: #725f42;"},
    {"QFrame#pressColumn", "border: none; border-top: 1px solid #b9b7a8; padding-top: 14px;"},
    {"QLabel#pressNumber", "font-family: 'Georgia'; font-size: 16px; color: #8a7d61;"},
    {"QLabel#pressColumnTitle",
     "font-family: '바탕', 'Batang', 'Georgia'; font-size: 23px; font-weight: 700; color: "
     "#303229;"},
    {"QPushButton#pressLocked:disabled",
     "color: #796c55; background: #f0ede3; border: 1px solid #d5cfbe; border-radius: 2px; "
     "font-size: 16px; font-weight: 500;"},
    {"QFrame#pressFooter", "border: none; border-top: 3px double #777b6b; padding-top: 14px;"},
    {"QLabel#pressFooterNote", "font-size: 16px; color: #605d50;"},
    {"QPushButton#pressHome",
     "border: 1px solid #aaa997; border-radius: 2px; background: transparent; font-size: 16px; "
     "color: #3e424e;"},
    {"QPushButton#pressHome:hover", "background: #eeeade;"},
    {"QFrame#newsPaper QPushButton#showcaseTab",
     "background: #f8f5ed; border-color: #d4d0c0; border-radius: 2px; color: #454d3c;"},
    {"QFrame#newsPaper QPushButton#showcaseTab:checked",
     "background: #ebe9dc; border-color: #7a826b;"},
    {"QFrame#newsPaper QFrame#showcaseCard",
     "background: transparent; border: none; border-top: 1px solid #aaa996; border-radius: 0;"},
    {"QFrame#showcaseArticle", "background: transparent; border: none;"},
};

}  // namespace

// Each call builds the string anew; it is STYLE() that caches the finished sheet. Entries come out
// in table order and build_style() appends behind them, so its QCheckBox::indicator rule adds a
// background and border to the 22px by 22px set here. The entry for QLabel#muted becomes
// "QLabel#muted { color: #526171; font-size: 15px; }", and at 150 per cent its 15 gives 22.5 and
// is rounded to 22.
std::string base_sheet() {
  std::string sheet;
  // Declarations split over several source lines are single strings by now, since the compiler
  // joins adjacent literals. In QLabel#showcaseNotice "font-size: " and "16px;" meet as
  // "font-size: 16px;", which the font scaling can match; the space before the closing quote has
  // to stay for that.
  for (const Rule& rule : RULES) {
    // Descendant selectors go through with their spaces intact. "QFrame#newsPaper
    // QPushButton#showcaseTab" holds two object names and so outweighs
    // "QPushButton#showcaseTab:checked", which holds one; that is why the news paper has its own
    // :checked entry, without which a checked tab there would keep the unchecked background.
    sheet += rule.selector;
    sheet += " { ";
    // Nothing is computed here, so values that depend on each other must be changed together in
    // the table. A text field has a 1px border with 11px and 13px of padding, 12 and 14 pixels in
    // all; in focus the border is 2px and the padding 10px and 12px, which again makes 12 and 14.
    sheet += rule.declarations;
    // The brace must close each entry before the next selector begins. The line break is only
    // white space to Qt and keeps the sheet readable when printed.
    sheet += " }\n";
  }
  // The palette is still the blue one and the sizes are those of 100 per cent. A widget given this
  // string directly would follow neither the edition nor the chosen scale, and would lack the
  // combo box arrow and the check mark image.
  return sheet;
}

}  // namespace velmora::desktop_modern_style
