#pragma once
// The cache of product photos that the showcase service serves one by one:
// where a photo lives, the check of a cached copy against the row's signed
// entry, the download of a missing or damaged copy and the folder's budget.
// Qt-free; the queue that runs downloads for the pictures sits above it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "showcase/showcase_product.h"

namespace velmora::desktop_showcase_images {

// Bytes one cache folder keeps after a delivered photo; no setting changes it.
inline constexpr std::uint64_t BUDGET = 160'000'000;

// Fetches "files/<sha256>" below the showcase service and returns its body,
// failing when the body is longer than maximum or the request fails. Two
// download threads call one fetch at once, so it keeps no mutable state.
using PhotoFetch = std::function<std::string(const std::string& path, std::size_t maximum)>;

// "<64 lower-case hex digits>.jpg", the whole name: the only files the cache
// counts, serves or deletes (the atomic writer's ".tmp" files never match).
bool is_photo_name(std::string_view name);

// <_assets>/product-images/<sha256>.jpg; the file need not exist. KeyError
// for a row without an image entry or asset folder; ValueError "사진 번호를
// 확인해 주세요." for a bad digest and "상품 사진 저장 경로를 확인해 주세요."
// for a link or a path that leaves the asset folder.
std::filesystem::path photo_path(const ShowcaseProduct& row);

// The same path once the cached file has been read (at most size + 1 bytes)
// and matches the entry's size and digest; OsError when it is missing or
// unreadable, the byte check's ValueError when it does not match.
std::filesystem::path read_photo(const ShowcaseProduct& row);

// A verified cached photo, downloaded through transport and stored whole
// first when the cache has no intact copy. Without a transport a download
// fails.
std::filesystem::path fetch_photo(const ShowcaseProduct& row, const PhotoFetch& transport = {});

// Deletes the oldest photos of folder (then the smaller, then by path) until
// it holds at most BUDGET bytes, never one named in keep. A link or missing
// folder is left alone; OsError when the folder cannot be listed or a file's
// size read.
void prune(const std::filesystem::path& folder, const std::set<std::string>& keep);

}  // namespace velmora::desktop_showcase_images
