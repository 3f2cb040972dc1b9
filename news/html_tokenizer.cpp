// The HTML standard's tokenizer states, walked over bytes: every character the
// states test is ASCII, and UTF-8 never hides an ASCII byte inside another
// character. Only the script and style elements switch the tokenizer into raw
// text: without a tree builder nothing else would switch it.
#include "news/html_tokenizer.h"

#include "foundation/utf8.h"

namespace velmora::html {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The standard's white space in markup. A carriage return counts too: the
// standard's input stream turns it into a line feed before tokenizing, while
// text keeps it as written.
bool is_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '\r';
}
bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_alnum(char c) {
  return is_alpha(c) || (c >= '0' && c <= '9');
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
int digit_value(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Numeric references to C1 controls mean the Windows-1252 characters.
char32_t numeric_character(char32_t value) {
  static constexpr char32_t kC1[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) return kC1[value - 0x80];
  return value;
}

class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenHandler& handler) : in_(input), handler_(handler) {}

  void run() {
    while (pos_ < in_.size()) {
      char c = in_[pos_];
      if (c == '<') {
        tag_open();
      } else if (c == '&') {
        character_reference();
      } else {
        std::size_t next = in_.find_first_of("<&", pos_);
        if (next == std::string_view::npos) next = in_.size();
        text_.append(in_.substr(pos_, next - pos_));
        pos_ = next;
      }
    }
    flush();
  }

 private:
  bool at(std::size_t i, char c) const { return i < in_.size() && in_[i] == c; }

  void flush() {
    if (text_.empty()) return;
    handler_.handle_data(text_);
    text_.clear();
  }

  // pos_ is at "<".
  void tag_open() {
    std::size_t p = pos_ + 1;
    if (p >= in_.size()) {
      text_ += '<';
      pos_ = p;
    } else if (in_[p] == '!') {
      markup_declaration(p + 1);
    } else if (in_[p] == '/') {
      end_tag_open(p + 1);
    } else if (is_alpha(in_[p])) {
      tag(p, false);
    } else if (in_[p] == '?') {
      bogus_comment(p);
    } else {
      text_ += '<';
      pos_ = p;
    }
  }

  void end_tag_open(std::size_t p) {
    if (p >= in_.size()) {
      text_ += "</";
      pos_ = p;
    } else if (is_alpha(in_[p])) {
      tag(p, true);
    } else if (in_[p] == '>') {
      pos_ = p + 1;  // "</>" is dropped
    } else {
      bogus_comment(p);
    }
  }

  void bogus_comment(std::size_t p) {
    std::size_t end = in_.find('>', p);
    pos_ = end == std::string_view::npos ? in_.size() : end + 1;
  }

  // p is just after "<!".
  void markup_declaration(std::size_t p) {
    if (in_.substr(p, 2) == "--") {
      comment(p + 2);
      return;
    }
    std::string_view word = in_.substr(p, 7);
    bool doctype = word.size() == 7;
    for (std::size_t i = 0; doctype && i < 7; ++i)
      doctype = lower(word[i]) == "doctype"[i];
    // Every DOCTYPE state ends the token at the next ">"; outside foreign
    // content "<![CDATA[" is a bogus comment, as is any other declaration.
    bogus_comment(doctype ? p + 7 : p);
  }

  // p is just after "<!--"; the comment states of the standard, which only
  // decide where the comment ends.
  void comment(std::size_t p) {
    enum State {
      start,
      start_dash,
      body,
      lt,
      lt_bang,
      lt_bang_dash,
      lt_bang_dash_dash,
      end_dash,
      end,
      end_bang
    };
    State state = start;
    // Moves to `next`, using the character up or reading it again there.
    auto to = [&](State next, bool consume) {
      state = next;
      if (consume) ++p;
    };
    const std::size_t n = in_.size();
    while (p < n) {
      char c = in_[p];
      bool closes =
          c == '>' && (state == start || state == start_dash || state == end || state == end_bang);
      if (closes) {
        pos_ = p + 1;
        return;
      }
      switch (state) {
        case start:
          to(c == '-' ? start_dash : body, c == '-');
          break;
        case start_dash:
          to(c == '-' ? end : body, c == '-');
          break;
        case body:
          to(c == '<' ? lt : c == '-' ? end_dash : body, true);
          break;
        case lt:
          if (c == '!' || c == '<')
            to(c == '!' ? lt_bang : lt, true);
          else
            to(body, false);
          break;
        case lt_bang:
          to(c == '-' ? lt_bang_dash : body, c == '-');
          break;
        case lt_bang_dash:
          to(c == '-' ? lt_bang_dash_dash : end_dash, c == '-');
          break;
        case lt_bang_dash_dash:
          to(end, false);
          break;
        case end_dash:
          to(c == '-' ? end : body, c == '-');
          break;
        case end:
          if (c == '!' || c == '-')
            to(c == '!' ? end_bang : end, true);
          else
            to(body, false);
          break;
        case end_bang:
          to(c == '-' ? end_dash : body, c == '-');
          break;
      }
    }
    pos_ = n;  // the comment runs to the end
  }

  // p is at the first letter of the tag name.
  void tag(std::size_t p, bool end_tag) {
    std::string name;
    const std::size_t n = in_.size();
    while (p < n && !is_space(in_[p]) && in_[p] != '/' && in_[p] != '>') {
      if (in_[p] == '\0')
        name += kReplacement;
      else
        name += lower(in_[p]);
      ++p;
    }
    bool self_closing = false;
    std::size_t after = finish_tag(p, self_closing);
    if (after == std::string_view::npos) {
      pos_ = n;  // cut off by the end of input: dropped
      return;
    }
    pos_ = after;
    flush();
    if (end_tag) {
      handler_.handle_endtag(name);
      return;
    }
    handler_.handle_starttag(name);
    if (self_closing)
      handler_.handle_endtag(name);
    else if (name == "script" || name == "style")
      raw_text(name);
  }

  // p is just after the tag name: the attribute states, which only decide
  // where the tag ends. Returns the position after ">", or npos at the end of
  // input.
  std::size_t finish_tag(std::size_t p, bool& self_closing) const {
    enum State {
      before_name,
      name,
      after_name,
      before_value,
      quoted,
      unquoted,
      after_quoted,
      closing
    };
    State state = before_name;
    auto to = [&](State next, bool consume) {
      state = next;
      if (consume) ++p;
    };
    char quote = 0;
    if (p < in_.size() && in_[p] == '>') return p + 1;
    if (p < in_.size() && in_[p] == '/') to(closing, true);
    while (p < in_.size()) {
      char c = in_[p];
      switch (state) {
        case before_name:
          if (is_space(c))
            ++p;
          else if (c == '/' || c == '>')
            to(after_name, false);
          else
            to(name, true);  // "=" here starts a name too
          break;
        case name:
          if (is_space(c) || c == '/' || c == '>')
            to(after_name, false);
          else
            to(c == '=' ? before_value : name, true);
          break;
        case after_name:
          if (c == '>') return p + 1;
          if (is_space(c))
            ++p;
          else
            to(c == '/' ? closing : c == '=' ? before_value : name, true);
          break;
        case before_value:
          if (c == '>') return p + 1;  // a missing value
          if (is_space(c)) {
            ++p;
          } else if (c == '"' || c == '\'') {
            quote = c;
            to(quoted, true);
          } else {
            to(unquoted, false);
          }
          break;
        case quoted:
          to(c == quote ? after_quoted : quoted, true);
          break;
        case unquoted:
          if (c == '>') return p + 1;
          to(is_space(c) ? before_name : unquoted, true);
          break;
        case after_quoted:
          if (c == '>') return p + 1;
          if (is_space(c) || c == '/')
            to(c == '/' ? closing : before_name, true);
          else
            to(before_name, false);
          break;
        case closing:
          if (c == '>') {
            self_closing = true;
            return p + 1;
          }
          to(before_name, false);
          break;
      }
    }
    return std::string_view::npos;
  }

  // The end tag that closes raw text: "</" + name in any case, then white
  // space, "/" or ">". k is just after "</"; returns the position after the
  // name, or npos.
  std::size_t appropriate_end(std::size_t k, std::string_view tag) const {
    std::size_t j = k;
    while (j < in_.size() && is_alpha(in_[j]))
      ++j;
    if (j >= in_.size() || j - k != tag.size()) return std::string_view::npos;
    for (std::size_t i = 0; i < tag.size(); ++i)
      if (lower(in_[k + i]) != tag[i]) return std::string_view::npos;
    char c = in_[j];
    return is_space(c) || c == '/' || c == '>' ? j : std::string_view::npos;
  }

  // After <script> or <style>: the content up to the end tag is text.
  void raw_text(const std::string& tag) {
    std::size_t start = pos_, name_end = std::string_view::npos;
    std::size_t end = tag == "script" ? script_end(name_end) : rawtext_end(name_end);
    std::string_view content = in_.substr(start, end - start);
    for (std::size_t i = 0; i < content.size(); ++i) {
      if (content[i] == '\0')
        text_ += kReplacement;
      else
        text_ += content[i];
    }
    if (end == in_.size()) {
      pos_ = end;
      return;
    }
    bool self_closing = false;
    std::size_t after = finish_tag(name_end, self_closing);
    if (after == std::string_view::npos) {
      pos_ = in_.size();
      return;
    }
    pos_ = after;
    flush();
    handler_.handle_endtag(tag);
  }

  // Returns the position of the "<" of the closing end tag (name_end set just
  // after its name), or the end of input.
  std::size_t rawtext_end(std::size_t& name_end) const {
    for (std::size_t i = in_.find("</", pos_); i != std::string_view::npos;
         i = in_.find("</", i + 1)) {
      name_end = appropriate_end(i + 2, "style");
      if (name_end != std::string_view::npos) return i;
    }
    return in_.size();
  }

  // The script data states with their escaped ("<!--") and double-escaped
  // ("<!--<script>") forms: an end tag inside the double-escaped part does
  // not close the script.
  std::size_t script_end(std::size_t& name_end) const {
    enum State {
      data,
      escaped,
      escaped_dash,
      escaped_dash_dash,
      twice,
      twice_dash,
      twice_dash_dash
    };
    State state = data;
    const std::size_t n = in_.size();
    std::size_t i = pos_;
    // The letters after "<" or "</" in the escaped states; returns the
    // position after them and whether they spell "script" and are followed
    // by white space, "/" or ">" (which is then consumed).
    auto script_word = [&](std::size_t k, bool& closed) {
      std::size_t j = k;
      while (j < n && is_alpha(in_[j]))
        ++j;
      closed = j < n && (is_space(in_[j]) || in_[j] == '/' || in_[j] == '>');
      bool script = j - k == 6;
      for (std::size_t m = 0; script && m < 6; ++m)
        script = lower(in_[k + m]) == "script"[m];
      return std::pair<std::size_t, bool>{closed ? j + 1 : j, script};
    };
    auto to = [&](State next, std::size_t advance) {
      state = next;
      i += advance;
    };
    while (i < n) {
      char c = in_[i];
      switch (state) {
        case data:
          if (c == '<' && at(i + 1, '/')) {
            name_end = appropriate_end(i + 2, "script");
            if (name_end != std::string_view::npos) return i;
            i += 2;
          } else if (c == '<' && at(i + 1, '!')) {
            // "<!--" escapes; "<!-" and "<!" fall back to script data.
            if (at(i + 2, '-') && at(i + 3, '-'))
              to(escaped_dash_dash, 4);
            else
              i += at(i + 2, '-') ? 3 : 2;
          } else {
            ++i;
          }
          break;
        case escaped:
        case escaped_dash:
        case escaped_dash_dash:
          if (c == '<' && at(i + 1, '/')) {
            name_end = appropriate_end(i + 2, "script");
            if (name_end != std::string_view::npos) return i;
            to(escaped, 2);
          } else if (c == '<' && i + 1 < n && is_alpha(in_[i + 1])) {
            bool closed = false;
            auto [next, script] = script_word(i + 1, closed);
            state = closed && script ? twice : escaped;
            i = next;
          } else if (c == '-') {
            to(state == escaped ? escaped_dash : escaped_dash_dash, 1);
          } else {
            to(c == '>' && state == escaped_dash_dash ? data : escaped, 1);
          }
          break;
        case twice:
        case twice_dash:
        case twice_dash_dash:
          if (c == '<' && at(i + 1, '/')) {
            bool closed = false;
            auto [next, script] = script_word(i + 2, closed);
            state = closed && script ? escaped : twice;
            i = next;
          } else if (c == '-') {
            to(state == twice ? twice_dash : twice_dash_dash, 1);
          } else {
            to(c == '>' && state == twice_dash_dash ? data : twice, 1);
          }
          break;
      }
    }
    return n;
  }

  // pos_ is at "&" in text.
  void character_reference() {
    std::size_t p = pos_ + 1;
    if (p < in_.size() && is_alnum(in_[p])) {
      if (auto found = named_reference(in_.substr(p))) {
        text_ += found->characters;
        pos_ = p + found->length;
        return;
      }
    } else if (at(p, '#')) {
      numeric_reference(p + 1);
      return;
    }
    text_ += '&';
    pos_ = p;
  }

  // p is just after "&#".
  void numeric_reference(std::size_t p) {
    bool hex = at(p, 'x') || at(p, 'X');
    std::size_t d = hex ? p + 1 : p;
    const std::size_t first = d;
    char32_t value = 0;
    for (int v; d < in_.size() && (v = digit_value(in_[d], hex)) >= 0; ++d)
      value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(v), 0x110000);
    if (d == first) {
      // No digits: the characters stay text as written.
      text_.append(in_.substr(pos_, d - pos_));
      pos_ = d;
      return;
    }
    if (at(d, ';')) ++d;
    text_ += text::from_code_point(numeric_character(value));
    pos_ = d;
  }

  std::string_view in_;
  TokenHandler& handler_;
  std::size_t pos_ = 0;
  std::string text_;
};

}  // namespace

void tokenize(std::string_view input, TokenHandler& handler) {
  Tokenizer(input, handler).run();
}

}  // namespace velmora::html
