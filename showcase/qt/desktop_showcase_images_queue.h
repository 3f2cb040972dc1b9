#pragma once
// One page's photo downloads: pictures that lack their photo ask on every
// paint, two "shop-photo" threads fetch, and a 100 ms timer on the GUI thread
// hands finished photos back to the pictures still alive. Only the GUI
// thread calls the queue.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/workers.h"
#include "showcase/desktop_showcase_images.h"
#include "showcase/desktop_showcase_images_channel.h"
#include "showcase/showcase_product.h"

namespace velmora::desktop_showcase_images {

// What the queue asks of a picture once its photo is cached. The object must
// also be a QObject: the queue holds it only through a guarded pointer and
// never keeps it alive.
class PhotoPicture {
 public:
  // Reads and decodes the photo again; whether one was decoded.
  virtual bool load_picture() = 0;
  virtual void draw_picture() = 0;

 protected:
  ~PhotoPicture() = default;
};

class PhotoQueue : public QObject {
  Q_OBJECT

 public:
  // Seconds after a failed or undecodable photo before it is asked for again.
  static constexpr double BACK_OFF = 60.0;
  // The back-off table is cut to its newest KEPT keys once it holds more than LIMIT.
  static constexpr std::size_t RETRY_LIMIT = 500;
  static constexpr std::size_t RETRY_KEPT = 250;
  static constexpr std::size_t WORKERS = 2;

  // owner is also the parent; closed tells whether its window's controller
  // has closed, which stops the queue for good.
  PhotoQueue(QObject* owner, std::function<bool()> closed);
  // Stops the workers, cutting a download short, and waits for them within
  // a bound: nothing of the queue outlives it.
  ~PhotoQueue() override;

  // From a picture's paint handler: queues the row's photo unless it is
  // already on its way, in back-off, or 32 jobs wait. Records nothing when
  // it returns early; the picture asks again on its next paint.
  void request(PhotoPicture& picture, const ShowcaseProduct& row);
  // The timer's pass: delivers finished photos, backs off failed ones and
  // keeps the cache folder within its budget.
  void finish();

  // Every later job downloads through it. By default each download goes
  // to the showcase service's current address (service_fetch); an empty
  // transport makes downloads fail.
  void set_transport(PhotoFetch transport);

  // Test seams: the monotonic clock in seconds; waiting for a worker's result.
  void set_clock_for_testing(std::function<double()> clock);
  bool wait_for_result_for_testing(std::chrono::milliseconds wait);
  // Read-only views for tests: a photo on its way; the back-off keys, oldest first.
  bool pending(std::string_view key) const;
  std::vector<std::string> retry_keys() const;
  bool polling() const { return poll_.isActive(); }

 private:
  struct Waiting {
    QPointer<QObject> object;
    PhotoPicture* picture;
  };

  void back_off(const std::string& key);
  void deliver(const std::string& key, const std::filesystem::path& path,
               std::vector<Waiting> waiting);
  void start_workers();

  std::function<bool()> closed_;
  std::map<std::string, std::vector<Waiting>, std::less<>> pending_;
  // key -> clock time before which it is not asked for; order_ keeps the
  // keys in insertion order for the cut.
  std::unordered_map<std::string, double> retry_;
  std::vector<std::string> order_;
  std::shared_ptr<const PhotoFetch> transport_;
  std::shared_ptr<PhotoChannel> channel_;
  std::vector<std::shared_ptr<std::atomic<bool>>> workers_;
  QTimer poll_;
  std::function<double()> clock_;
  // Last, so the threads are joined before anything above goes.
  workers::Group threads_{"shop-photo"};
};

}  // namespace velmora::desktop_showcase_images
