/*
 * Implements the download service and the picture that the queue tests use. Download threads enter
 * through get while the test steers and counts from its own thread, so one mutex guards the
 * photos, counters, held keys and waiting count. One condition variable serves both directions:
 * get announces that a request is waiting, and release opens the gate. A picture asks the queue on
 * each paint until its photo has been loaded.
 */
#include "tests/showcase/qt/photo_queue_fixture.h"

#include <QBuffer>
#include <QImage>
#include <chrono>

#include "foundation/errors.h"
#include "foundation/secure_store.h"

namespace velmora::testing {

PhotoService::~PhotoService() {
  if (on_destroyed) on_destroyed();
}

desktop_showcase_images::PhotoFetch PhotoService::fetch(std::shared_ptr<PhotoService> service) {
  return [service](const std::string& path, std::size_t maximum) {
    return service->get(path, maximum);
  };
}

std::string PhotoService::serve(const std::string& bytes) {
  std::string key = secure_store::sha256_hex(bytes);
  std::lock_guard lock(mutex_);
  photos_[key] = bytes;
  return key;
}

void PhotoService::hold(const std::string& key) {
  std::lock_guard lock(mutex_);
  held_.insert(key);
}

void PhotoService::release(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    held_.erase(key);
  }
  // Test and download threads wait on the same condition for different things, so waking just one
  // could pick a thread that has nothing to do.
  changed_.notify_all();
}

bool PhotoService::wait_held(int count) {
  std::unique_lock lock(mutex_);
  // The number must match exactly: with two requests held, waiting for one times out.
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ == count; });
}

int PhotoService::requests(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto found = requests_.find(key);
  return found == requests_.end() ? 0 : found->second;
}

int PhotoService::all_requests() {
  std::lock_guard lock(mutex_);
  int total = 0;
  for (const auto& [key, count] : requests_)
    total += count;
  return total;
}

std::string PhotoService::get(const std::string& path, std::size_t maximum) {
  // For "files/ab12" the key is "ab12". Without a slash find returns npos, npos + 1 wraps to 0,
  // and the whole path is the key.
  const std::string key = path.substr(path.find('/') + 1);
  std::unique_lock lock(mutex_);
  // Counted before the gate and the lookup, so held requests and those ending in a 404 count as
  // well.
  ++requests_[key];
  if (held_.contains(key)) {
    ++waiting_;
    changed_.notify_all();
    // The wait gives up the mutex, so the test can still serve, count and release meanwhile.
    changed_.wait(lock, [&] { return !held_.contains(key); });
    --waiting_;
  }
  auto found = photos_.find(key);
  if (found == photos_.end()) throw HttpError("HTTP Error 404: Not Found", 404);
  if (found->second.size() > maximum) throw ValueError("쇼핑몰 다운로드가 허용 크기를 넘었습니다.");
  return found->second;
}

std::string png(int side) {
  QImage image(side, side, QImage::Format_RGB32);
  // The hue follows from the side and stays below 360: side 12 gives 444 % 360 = 84.
  image.fill(QColor::fromHsv((side * 37) % 360, 200, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

bool TestPicture::load_picture() {
  ++loads;
  // Reset first, so that a failed read or an undecodable file leaves the picture unloaded even if
  // an earlier load succeeded.
  loaded = false;
  try {
    const auto path = desktop_showcase_images::read_photo(row);
    loaded = !QImage(QString::fromStdString(path.string())).isNull();
  } catch (const Error&) {
  }
  return loaded;
}

void TestPicture::paint(desktop_showcase_images::PhotoQueue& queue) {
  if (!loaded) queue.request(*this, row);
}

}  // namespace velmora::testing
