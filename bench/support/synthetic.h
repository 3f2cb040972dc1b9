#pragma once
// Synthetic vocabulary for the benchmarks: names skewed like real ones and
// the query prefixes drawn from them.
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace velmora::bench {

// A Korean name of 2 to 6 syllables; a few hundred common first syllables.
std::string hangul_name(std::mt19937& random);
// A capitalised Latin name of 4 to 10 letters.
std::string latin_name(std::mt19937& random);
// count prefixes of length code points, cut from random names that are long enough.
std::vector<std::string> prefixes(const std::vector<std::string>& names, std::size_t length,
                                  std::size_t count, std::mt19937& random);
// A number never returned before, so a cold lookup never meets an earlier cache entry.
std::size_t fresh_word();

}  // namespace velmora::bench
