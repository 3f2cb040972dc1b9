#pragma once
// The ZIP container of a workbook package, opened from bytes in memory. Every
// member is inflated under a cap: its declared size and what is left of the
// package's unpacked total, checked while inflating.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct zip;

namespace velmora::excel_terms {

inline constexpr std::uint64_t MAX_UNPACKED_BYTES = 41943040;
inline constexpr std::string_view UNPACKED_TOO_LARGE = "압축을 푼 엑셀 자료가 너무 큽니다.";
inline constexpr std::string_view NOT_A_WORKBOOK = "엑셀 파일이 아니거나 손상되었습니다.";

class ZipPackage {
 public:
  // ValueError with NOT_A_WORKBOOK when bytes are no ZIP archive (libzip's
  // text as the error's detail), or with UNPACKED_TOO_LARGE when
  // the sizes its directory declares add up to more than the total.
  explicit ZipPackage(std::string_view bytes);
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  bool has(const std::string& name) const;
  // The member's unpacked bytes. ValueError when it is missing or unreadable,
  // UNPACKED_TOO_LARGE when it inflates past a cap.
  std::string read(const std::string& name);

 private:
  zip* archive_ = nullptr;
  std::uint64_t budget_ = MAX_UNPACKED_BYTES;
};

}  // namespace velmora::excel_terms
