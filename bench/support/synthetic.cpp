/*
 * Draws random names and query prefixes from the caller's generator, so one seed repeats the same
 * data, and counts out unique numbers.
 */
#include "bench/support/synthetic.h"

#include <atomic>

#include "foundation/text.h"

namespace velmora::bench {

std::string hangul_name(std::mt19937& random) {
  std::uniform_int_distribution<int> first(0, 199), rest(0, 799), length(2, 6);
  std::u32string name;
  int n = length(random);
  // Steps of 28 give the first syllable no final consonant; the largest later offset, 799 * 13 =
  // 10387, stays inside the 11172 Hangul syllables.
  for (int i = 0; i < n; ++i)
    name += static_cast<char32_t>(0xAC00 + (i == 0 ? first(random) * 28 : rest(random) * 13));
  return text::from_u32(name);
}

std::string latin_name(std::mt19937& random) {
  std::uniform_int_distribution<int> letter(0, 25), length(4, 10);
  std::string name(1, static_cast<char>('A' + letter(random)));
  int n = length(random);
  for (int i = 1; i < n; ++i)
    name += static_cast<char>('a' + letter(random));
  return name;
}

std::vector<std::string> prefixes(const std::vector<std::string>& names, std::size_t length,
                                  std::size_t count, std::mt19937& random) {
  std::vector<std::string> out;
  if (names.empty()) return out;
  std::uniform_int_distribution<std::size_t> pick(0, names.size() - 1);
  // The cap ends the search when few or no names are long enough, so fewer than count prefixes may
  // come back.
  for (int tries = 0; out.size() < count && tries < 100000; ++tries) {
    const std::string& name = names[pick(random)];
    if (text::length(name) >= length) out.push_back(text::cut(name, length));
  }
  return out;
}

std::size_t fresh_word() {
  static std::atomic<std::size_t> counter{0};
  return counter++;
}

}  // namespace velmora::bench
