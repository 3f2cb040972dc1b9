#pragma once
// Doubles for the photo queue: a service that the download threads share by
// shared_ptr (it counts requests per photo and can hold them at a gate), and
// a picture that decodes its cached photo as the page's picture does.
#include <QObject>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "showcase/desktop_showcase_images.h"
#include "showcase/qt/desktop_showcase_images_queue.h"

namespace velmora::testing {

class PhotoService {
 public:
  ~PhotoService();

  // The fetch a queue downloads through; it keeps the service alive.
  static desktop_showcase_images::PhotoFetch fetch(std::shared_ptr<PhotoService> service);

  // Serves bytes under their digest; returns the digest.
  std::string serve(const std::string& bytes);
  // Requests for the digest wait until release.
  void hold(const std::string& key);
  void release(const std::string& key);
  // Waits (at most 10 s) until count requests are held; false on time-out.
  bool wait_held(int count);
  int requests(const std::string& key);
  int all_requests();
  // Runs on whichever thread lets the service go last.
  std::function<void()> on_destroyed;

 private:
  std::string get(const std::string& path, std::size_t maximum);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::string> photos_;
  std::map<std::string, int> requests_;
  std::set<std::string> held_;
  int waiting_ = 0;
};

// A PNG of a single colour, side pixels wide.
std::string png(int side);

class TestPicture : public QObject, public desktop_showcase_images::PhotoPicture {
 public:
  explicit TestPicture(ShowcaseProduct row) : row(std::move(row)) {}
  bool load_picture() override;
  void draw_picture() override { ++draws; }
  // What the page's picture does on every paint.
  void paint(desktop_showcase_images::PhotoQueue& queue);

  ShowcaseProduct row;
  bool loaded = false;
  int loads = 0;
  int draws = 0;
};

}  // namespace velmora::testing
