/*
 * Carries a photo from a picture's request to its redraw. A request becomes one job per image
 * digest in the shared channel, detached workers serve it, and the timer's pass takes each result
 * and either reloads the waiting pictures or puts the digest in back-off. The pending table links
 * the two ends: a key enters it with its job and leaves when its result is taken. Once the channel
 * is stopped, requests are refused and the timer ends.
 */
#include "showcase/qt/desktop_showcase_images_queue.h"

#include <algorithm>
#include <set>
#include <thread>
#include <utility>

#include "foundation/errors.h"
#include "foundation/platform/path_text.h"
#include "qt/kit/desktop_modern_guard.h"
#include "showcase/desktop_showcase_images_service.h"

namespace velmora::desktop_showcase_images {
namespace {

double steady_seconds() {
  // Steady time does not jump with the wall clock, so a back-off keeps its length.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

PhotoQueue::PhotoQueue(QObject* owner, std::function<bool()> closed)
    : QObject(owner),
      closed_(std::move(closed)),
      transport_(std::make_shared<const PhotoFetch>(service_fetch())),
      channel_(std::make_shared<PhotoChannel>()),
      poll_(this),
      clock_(steady_seconds) {
  poll_.setInterval(100);
  connect(&poll_, &QTimer::timeout, this,
          [this] { desktop_modern::guarded("PhotoQueue.finish", [this] { finish(); }); });
}

PhotoQueue::~PhotoQueue() {
  // Workers finish a download in progress, then end; its result is dropped.
  channel_->stop();
}

void PhotoQueue::set_transport(PhotoFetch transport) {
  transport_ = transport ? std::make_shared<const PhotoFetch>(std::move(transport)) : nullptr;
}

void PhotoQueue::set_clock_for_testing(std::function<double()> clock) {
  clock_ = std::move(clock);
}

bool PhotoQueue::wait_for_result_for_testing(std::chrono::milliseconds wait) {
  return channel_->wait_for_result(wait);
}

bool PhotoQueue::pending(std::string_view key) const {
  return pending_.find(key) != pending_.end();
}

std::vector<std::string> PhotoQueue::retry_keys() const {
  return order_;
}

void PhotoQueue::request(PhotoPicture& picture, const ShowcaseProduct& row) {
  if (channel_->stopped() || (closed_ && closed_())) return;
  if (!row._image_entry || *row._image_entry == ShowcaseImageEntry{}) return;
  const std::string& key = row._image_entry->sha256;
  auto* object = dynamic_cast<QObject*>(&picture);
  if (!object) return;  // a picture the queue cannot watch is never held

  // Pictures with the same digest share one job: three cards showing one photo make one download
  // and three waiting entries. A picture painted again while it waits is not added twice.
  if (auto found = pending_.find(key); found != pending_.end()) {
    for (const Waiting& waiting : found->second)
      if (waiting.object == object) return;
    found->second.push_back({object, &picture});
    return;
  }
  if (auto found = retry_.find(key); found != retry_.end() && clock_() < found->second) return;
  // Must precede the pending entry: a key recorded without a job would get no result and block its
  // own later requests. The job owns a copy of the row and keeps the transport set at this moment.
  if (!channel_->try_put_job({std::make_shared<const ShowcaseProduct>(row), transport_})) return;
  pending_[key] = {{object, &picture}};
  poll_.start();
  start_workers();
}

void PhotoQueue::start_workers() {
  std::erase_if(workers_, [](const auto& alive) { return !alive->load(); });
  while (workers_.size() < WORKERS) {
    // True before the thread starts, so the sweep above cannot mistake a new worker for a finished
    // one. The thread shares ownership of the channel and the flag, so neither depends on the
    // queue's lifetime.
    auto alive = std::make_shared<std::atomic<bool>>(true);
    // Detached: program exit never waits for a download.
    std::thread(serve, channel_, alive).detach();
    workers_.push_back(std::move(alive));
  }
}

void PhotoQueue::finish() {
  if (channel_->stopped() || (closed_ && closed_())) {
    channel_->stop();
    poll_.stop();
    return;
  }
  while (std::optional<PhotoResult> result = channel_->take_result()) {
    std::vector<Waiting> waiting;
    if (auto found = pending_.find(result->key); found != pending_.end()) {
      // Taken out before delivery, so a request made during a redraw cannot change the list being
      // walked.
      waiting = std::move(found->second);
      pending_.erase(found);
    }
    if (result->path)
      deliver(result->key, *result->path, std::move(waiting));
    else
      back_off(result->key);  // the pictures keep what they show
  }
  if (pending_.empty()) poll_.stop();
}

void PhotoQueue::deliver(const std::string& key, const std::filesystem::path& path,
                         std::vector<Waiting> waiting) {
  bool undecodable = false;
  for (const Waiting& one : waiting) {
    if (!one.object) continue;  // destroyed while its photo was on its way
    bool decoded = false;
    desktop_modern::guarded("PhotoQueue.deliver", [&] {
      decoded = one.picture->load_picture();
      one.picture->draw_picture();
    });
    if (!decoded) undecodable = true;
  }
  // A photo that passes its digest but does not decode would be asked for
  // again on every paint: it waits like a failed download.
  if (undecodable) back_off(key);

  // Pending photos are kept too, since a worker may have stored one whose result is still untaken.
  std::set<std::string> keep{platform::path_text(path.filename())};
  for (const auto& [other, unused] : pending_)
    keep.insert(other + ".jpg");
  try {
    prune(path.parent_path(), keep);
  } catch (const OsError&) {
    // The next delivery prunes again.
  }
}

void PhotoQueue::back_off(const std::string& key) {
  // Only a new key joins the order; a repeated failure moves its deadline but not its place, so
  // both containers hold the same keys.
  if (retry_.insert_or_assign(key, clock_() + BACK_OFF).second) order_.push_back(key);
  if (retry_.size() <= RETRY_LIMIT) return;
  // At 501 keys the cut falls after the oldest 251, leaving 250.
  const auto cut = order_.end() - static_cast<std::ptrdiff_t>(RETRY_KEPT);
  for (auto old = order_.begin(); old != cut; ++old)
    retry_.erase(*old);
  order_.erase(order_.begin(), cut);
}

}  // namespace velmora::desktop_showcase_images
