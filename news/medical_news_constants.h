#pragma once
// The news module's fixed values: the addresses it talks to or vouches for,
// its default files below the configuration folder, and its limits.
#include <array>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace velmora::medical_news {

// The literature search service's REST search address.
inline constexpr std::string_view ENDPOINT =
    "https://www.ebi.ac.uk/europepmc/webservices/rest/search";
// The host of every article page address; article_url and safe_link share it.
inline constexpr std::string_view ARTICLE_HOST = "europepmc.org";

inline constexpr int REFRESH_SECONDS = 3600;
inline constexpr std::size_t PAGE_SIZE = 25;
inline constexpr std::size_t MAX_RESPONSE = 4194304;

struct OfficialLink {
  std::string_view label;
  std::string_view url;
};
// The institution pages the news page shows, in this order.
inline constexpr std::array<OfficialLink, 2> OFFICIAL_LINKS = {{
    {"식약처 안전성 공지", "https://www.mfds.go.kr/brd/m_545/list.do"},
    {"대한의학회 소식", "https://www.kams.or.kr/main.php"},
}};

// CONFIG / "medical-news.json": the default preferences file.
std::filesystem::path PREFERENCES();
// CONFIG / "cache/medical-news": the default page cache folder.
std::filesystem::path CACHE();

}  // namespace velmora::medical_news
