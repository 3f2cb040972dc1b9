// The product picture: its sizes and names, the decode limit and the shared
// decoded photos, and its life beside the photo queue: a slow, a failed and
// an undecodable photo, and a picture gone before its photo arrives.
#include <gtest/gtest.h>

#include <zlib.h>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmapCache>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "pages/desktop_showcase_picture.h"
#include "tests/showcase/photo_fixture.h"
#include "tests/showcase/qt/photo_queue_fixture.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace ds = desktop_showcase;
namespace dsi = desktop_showcase_images;
using namespace std::chrono_literals;

// Opens in binary mode so the bytes reach the disk unchanged, and replaces what the file held
// before. The temporary stream closes at the end of the statement, so the file is complete when
// the function returns.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Most significant byte first, the order PNG uses for its numbers: 5000 is 0x1388 and becomes 00
// 00 13 88.
std::string be32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The length field counts the data alone, while the checksum covers the type and the data
// together. That is why body is built first and the length is taken from data.
std::string png_chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const auto crc =
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return be32(static_cast<std::uint32_t>(data.size())) + body +
         be32(static_cast<std::uint32_t>(crc));
}

// A black one-bit PNG of width x height: large in pixels, small in bytes.
std::string png_of_size(std::uint32_t width, std::uint32_t height) {
  // Each row is one filter byte plus its pixels, eight to a byte and rounded up. A width of 5000
  // gives 625 + 1 = 626 bytes, so 4001 rows make 2,504,626 bytes before compression. Zeros serve
  // as both "no filter" and black.
  const std::string raw(static_cast<std::size_t>((width + 7) / 8 + 1) * height, '\0');
  // compressBound gives the worst case for the buffer. compress then overwrites packed_size with
  // the length really used, and the resize below cuts off the unused tail.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  // The header fields contain zero bytes, so their string needs an explicit length; built from the
  // bare literal it would end at the first zero.
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         png_chunk("IHDR", be32(width) + be32(height) + std::string("\x01\x00\x00\x00\x00", 5)) +
         png_chunk("IDAT", packed) + png_chunk("IEND", "");
}

// Encodes in memory, one flat colour throughout, so the tests tell photos apart by their
// dimensions.
std::string png_bytes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor("#4a7a5c"));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A row whose photo is looked up as a path relative to the assets folder. It sets no _image_entry,
// unlike the rows from served(), which go through the photo queue.
ShowcaseProduct asset_row(const fs::path& assets, const std::string& image,
                          const std::string& section = "supplies") {
  ShowcaseProduct row;
  row.id = "glove-100";
  row.name = "니트릴 장갑";
  row.section = section;
  row.image = image;
  row._assets = assets.string();
  return row;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  // Counting starts here, so paints made before the counter exists are not included.
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false lets the event go on to the widget, which still paints as usual.
    return false;
  }
  int paints = 0;
};

class PictureTest : public ::testing::Test {
 protected:
  // The pixmap cache is shared by the whole process; a pixmap left by an earlier test could
  // otherwise stand in for a decode that a test means to count.
  void SetUp() override { QPixmapCache::clear(); }
  fs::path assets() const { return dir_.path() / "assets"; }
  testing::TempDir dir_;
};

// The height depends on whether the row names an image and on the detail flag: 176 or 260 with
// one, 76 or 120 without. Name, tip, focus, cursor and click follow the action. The demo flag only
// changes the wording that goes with an action, so the last row is a demo and still has the plain
// name.
TEST_F(PictureTest, SizesNamesAndFocusFollowTheRowAndTheAction) {
  write_file(assets() / "product-images/glove.png", png_bytes(40, 30));
  struct Case {
    std::string image;
    bool detail;
    bool action;
    bool demo;
    int height;
    QString name;
    QString tip;
  } cases[] = {
      {"product-images/glove.png", false, true, false, 176, "니트릴 장갑 · 판매처에서 보기",
       "사진을 누르면 판매처 상품 페이지로 이동합니다."},
      {"product-images/glove.png", true, true, true, 260, "니트릴 장갑 · 예시 판매처 보기",
       "사진을 누르면 예시 판매처 화면으로 이동합니다."},
      {"", false, false, false, 76, "니트릴 장갑 상품 사진", ""},
      {"", true, false, true, 120, "니트릴 장갑 상품 사진", ""},
  };
  for (const Case& c : cases) {
    // The height differs in every case, so it is enough to identify the failing one.
    SCOPED_TRACE(c.height);
    ShowcaseProduct row = asset_row(assets(), c.image);
    row.demo = c.demo;
    int clicks = 0;
    ds::PictureOptions options{.detail = c.detail, .action = {}, .photos = nullptr};
    if (c.action) options.action = [&] { ++clicks; };
    ds::ProductPicture picture(row, std::move(options));
    EXPECT_EQ(picture.objectName(), "shopPicture");
    EXPECT_EQ(picture.height(), c.height);
    EXPECT_TRUE(picture.styleSheet().contains(
        QString("min-height: %1px; max-height: %1px;").arg(c.height)));
    EXPECT_EQ(picture.accessibleName(), c.name);
    EXPECT_EQ(picture.toolTip(), c.tip);
    EXPECT_EQ(picture.focusPolicy(), c.action ? Qt::StrongFocus : Qt::NoFocus);
    EXPECT_EQ(picture.cursor().shape(), c.action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    EXPECT_EQ(picture.loaded(), !c.image.empty());
    // Clicking is tried without an action too, where it must do nothing.
    picture.click();
    EXPECT_EQ(clicks, c.action ? 1 : 0);
  }
}

// Qt offers a key press that a widget leaves unaccepted to its parent. The filter on the parent
// counts such presses, so zero there shows that the picture kept both keys for itself.
TEST_F(PictureTest, EnterRunsTheActionOnceAndGoesNoFurther) {
  int clicks = 0;
  QWidget parent;
  int parent_keys = 0;
  struct Keys : QObject {
    int* count;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) ++*count;
      return false;
    }
  } keys;
  keys.count = &parent_keys;
  parent.installEventFilter(&keys);
  // Allocated with new because setParent hands it to the parent, which deletes it.
  auto* picture = new ds::ProductPicture(
      asset_row(assets(), ""), {.detail = false, .action = [&] { ++clicks; }, .photos = nullptr});
  picture->setParent(&parent);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    // Key_Enter is the key on the numeric keypad and carries the keypad modifier; Key_Return is
    // the main one.
    QKeyEvent press(QEvent::KeyPress, key,
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QApplication::sendEvent(picture, &press);
    EXPECT_TRUE(press.isAccepted());
  }
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(parent_keys, 0);
}

// The row still names an image, so the height stays 176 or 260 even though nothing loads. Only an
// empty image name gives the lower heights.
TEST_F(PictureTest, AMissingBadOrHugeAssetShowsTheGlyphAtThePhotoHeight) {
  write_file(assets() / "product-images/big.png", std::string(4'000'001, 'x'));
  fs::create_directories(assets() / "product-images");
  fs::create_symlink(assets() / "product-images/big.png", assets() / "product-images/link.png");
  for (const char* image : {"product-images/missing.png", "product-images/big.png",
                            "product-images/link.png", "product-images/Bad.png"}) {
    SCOPED_TRACE(image);
    ds::ProductPicture card(asset_row(assets(), image, "medicines"));
    EXPECT_FALSE(card.loaded());
    EXPECT_EQ(card.height(), 176);
    EXPECT_EQ(card.picture().size(), QSize(52, 52));
    ds::ProductPicture detail(asset_row(assets(), image),
                              {.detail = true, .action = {}, .photos = nullptr});
    EXPECT_EQ(detail.height(), 260);
  }
}

// 5000 x 4001 is 20,005,000 pixels, just over the limit, and 5000 x 4000 is exactly 20,000,000 and
// still allowed. The unchanged decode count shows that the larger one was refused before any
// decoding.
TEST_F(PictureTest, ImagesOverTwentyMillionPixelsAreRefusedFromTheHeader) {
  write_file(assets() / "product-images/over.png", png_of_size(5000, 4001));
  write_file(assets() / "product-images/limit.png", png_of_size(5000, 4000));
  // The counter runs on across tests, so only differences from this value mean anything.
  const int before = ds::ProductPicture::decodes_for_testing();
  ds::ProductPicture over(asset_row(assets(), "product-images/over.png"));
  EXPECT_FALSE(over.loaded());
  EXPECT_EQ(ds::ProductPicture::decodes_for_testing(), before);
  ds::ProductPicture limit(asset_row(assets(), "product-images/limit.png"));
  EXPECT_EQ(ds::ProductPicture::decodes_for_testing(), before + 1);
  EXPECT_TRUE(limit.loaded());
  // The height is the tighter side: 440 / 4000 = 0.11, and 5000 x 0.11 = 550.
  EXPECT_EQ(limit.picture().size(), QSize(550, 440));
}

// The box is 700 x 440 and the proportions are kept. 1400 x 880 is halved; 2000 x 500 is bound by
// its width, 700 / 2000 = 0.35, which gives a height of 175; 600 x 200 already fits and is not
// enlarged.
TEST_F(PictureTest, PhotosAreOnlyScaledDownIntoTheirBox) {
  EXPECT_EQ(ds::ProductPicture::decode_size({1400, 880}), QSize(700, 440));
  EXPECT_EQ(ds::ProductPicture::decode_size({2000, 500}), QSize(700, 175));
  EXPECT_EQ(ds::ProductPicture::decode_size({600, 200}), QSize(600, 200));
  write_file(assets() / "product-images/wide.png", png_bytes(1400, 880));
  ds::ProductPicture picture(asset_row(assets(), "product-images/wide.png"));
  EXPECT_TRUE(picture.loaded());
  EXPECT_EQ(picture.picture().size(), QSize(700, 440));
}

TEST_F(PictureTest, OneUnchangedPhotoIsDecodedOnceAndAgainAfterItChanges) {
  const fs::path file = assets() / "product-images/glove.png";
  write_file(file, png_bytes(80, 60));
  const int before = ds::ProductPicture::decodes_for_testing();
  ds::ProductPicture first(asset_row(assets(), "product-images/glove.png"));
  ds::ProductPicture second(asset_row(assets(), "product-images/glove.png"));
  EXPECT_TRUE(second.loaded());
  EXPECT_EQ(ds::ProductPicture::decodes_for_testing(), before + 1);
  EXPECT_TRUE(ds::ProductPicture::cache_key(file).startsWith(
      "velmora-shop:" + QString::fromStdString(fs::canonical(file).string()) + ":"));
  // Only the modification time moves, the bytes stay the same. That alone must be enough to make
  // the shared copy stale and cause a second decode.
  fs::last_write_time(file, fs::last_write_time(file) + 5s);
  ds::ProductPicture third(asset_row(assets(), "product-images/glove.png"));
  EXPECT_EQ(ds::ProductPicture::decodes_for_testing(), before + 2);
}

// The expected sizes fit 20 pixels of width kept free around the icon. At 300 the whole 80 x 60
// fits; at 60 the width is cut to 40 while the height stays 60; at 20 no room is left, so the last
// size remains.
TEST_F(PictureTest, ANarrowButtonKeepsTheIconItHad) {
  write_file(assets() / "product-images/glove.png", png_bytes(80, 60));
  ds::ProductPicture picture(asset_row(assets(), "product-images/glove.png"));
  picture.resize(300, 176);
  picture.show();
  // Qt holds back resize events while a widget is hidden, so the picture must be on screen before
  // the resizes below take effect at once.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&picture));
  EXPECT_EQ(picture.iconSize(), QSize(80, 60));
  picture.resize(20, 176);
  EXPECT_EQ(picture.iconSize(), QSize(80, 60));
  picture.resize(60, 176);
  EXPECT_EQ(picture.iconSize(), QSize(40, 60));
}

// The picture beside a real queue whose service counts requests.
class QueuedPictureTest : public PictureTest {
 protected:
  // The queue belongs to owner_, so queue_ is never deleted by hand. Its clock reads now_, which
  // lets a test step over the back-off without waiting for it.
  void SetUp() override {
    PictureTest::SetUp();
    queue_ = new dsi::PhotoQueue(&owner_, [] { return false; });
    queue_->set_transport(testing::PhotoService::fetch(service_));
    queue_->set_clock_for_testing([this] { return now_; });
  }
  // If an assertion ends a test early, its photo may still be held by the service. Releasing the
  // remaining keys here keeps a download from staying blocked. Tests that release a key themselves
  // clear held_ afterwards.
  void TearDown() override {
    for (const std::string& key : held_)
      service_->release(key);
  }
  // Registers the bytes with the service and builds the matching row, whose _image_entry->sha256
  // is the key used with both the service and the queue.
  ShowcaseProduct served(const std::string& bytes) {
    service_->serve(bytes);
    ShowcaseProduct row = testing::photo_row(dir_.path() / "photos", bytes);
    row.name = "멸균 거즈";
    return row;
  }
  // Waits until the queue has nothing on its way, delivering on this thread.
  void settle(const std::string& key) {
    // qWait runs the event loop, which delivery to this thread depends on; a plain sleep would
    // never let the photo in. After ten seconds the wait gives up and the assertion fails, but
    // that only leaves this helper, and the calling test goes on.
    QElapsedTimer clock;
    clock.start();
    while (queue_->pending(key) && clock.elapsed() < 10'000)
      QTest::qWait(20);
    ASSERT_FALSE(queue_->pending(key));
  }
  // Paints the picture n times as the window would.
  static void paint(QWidget& widget, int n) {
    // repaint() paints immediately, whereas several update() calls may be merged into one paint.
    for (int i = 0; i < n; ++i)
      widget.repaint();
  }

  QObject owner_;
  dsi::PhotoQueue* queue_;
  std::shared_ptr<testing::PhotoService> service_ = std::make_shared<testing::PhotoService>();
  std::vector<std::string> held_;
  // Stands still unless a test moves it, so real waiting time never uses up the back-off of this
  // queue.
  double now_ = 1000.0;
};

TEST_F(QueuedPictureTest, ASlowPhotoKeepsTheWindowResponsiveAndRepaintsWhenItArrives) {
  const std::string bytes = png_bytes(120, 90);
  ShowcaseProduct row = served(bytes);
  const std::string key = row._image_entry->sha256;
  // Held before the picture exists; otherwise the photo could arrive before the waiting state is
  // checked.
  service_->hold(key);
  held_.push_back(key);
  ds::ProductPicture picture(row, {.detail = false, .action = {}, .photos = queue_});
  picture.resize(400, 176);
  picture.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&picture));
  EXPECT_FALSE(picture.loaded());
  ASSERT_TRUE(service_->wait_held(1));
  paint(picture, 10);
  // The download waits; timers and paints go on meanwhile.
  bool ticked = false;
  // The timer can only fire inside the wait below if the download is not blocking this thread.
  QTimer::singleShot(30, [&] { ticked = true; });
  QTest::qWait(100);
  EXPECT_TRUE(ticked);
  EXPECT_EQ(service_->requests(key), 1);

  // Installed after the ten paints above, so it sees only what the arrival of the photo brings
  // about.
  PaintCounter counter(&picture);
  service_->release(key);
  held_.clear();
  settle(key);
  // The queue can be done before the repaint it causes has run; this gives the event loop time for
  // it.
  QTest::qWait(50);
  EXPECT_TRUE(picture.loaded());
  EXPECT_EQ(picture.iconSize(), QSize(120, 90));
  EXPECT_GE(counter.paints, 1);
  const int paints = counter.paints;
  QTest::qWait(300);
  EXPECT_EQ(counter.paints, paints);  // no loop of reloads and repaints
  paint(picture, 5);
  EXPECT_EQ(service_->requests(key), 1);
}

// The two pictures fail at different stages: one download finds nothing, the other succeeds but
// its bytes cannot be decoded. Both must back off in the same way, or each paint would start a new
// attempt.
TEST_F(QueuedPictureTest, AFailedOrUndecodablePhotoIsAskedForOncePerBackOff) {
  ShowcaseProduct failed = served("never served");
  failed._image_entry->sha256 = std::string(64, 'a');  // the service has no such photo
  ShowcaseProduct broken = served("not an image at all, but digest and size match");
  ds::ProductPicture failing(failed, {.detail = false, .action = {}, .photos = queue_});
  ds::ProductPicture undecodable(broken, {.detail = false, .action = {}, .photos = queue_});
  for (auto* picture : {&failing, &undecodable}) {
    picture->resize(300, 176);
    picture->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picture));
  }
  const std::string failed_key = failed._image_entry->sha256;
  const std::string broken_key = broken._image_entry->sha256;
  paint(failing, 1);
  paint(undecodable, 1);
  settle(failed_key);
  settle(broken_key);
  EXPECT_FALSE(failing.loaded());
  EXPECT_FALSE(undecodable.loaded());
  // Within the back-off every paint is refused at once.
  for (int round = 0; round < 5; ++round) {
    // Twenty paints for each picture over the five rounds, with pauses for anything queued to run.
    // Because now_ does not move, the request counts must stay at 1.
    paint(failing, 4);
    paint(undecodable, 4);
    QTest::qWait(120);
  }
  EXPECT_EQ(service_->requests(failed_key), 1);
  EXPECT_EQ(service_->requests(broken_key), 1);
  EXPECT_FALSE(queue_->pending(failed_key));
  EXPECT_FALSE(queue_->pending(broken_key));

  // One past the interval, so the back-off is clearly over. The three paints that follow may start
  // only one new attempt between them.
  now_ += dsi::PhotoQueue::BACK_OFF + 1;
  paint(failing, 3);
  paint(undecodable, 3);
  settle(failed_key);
  settle(broken_key);
  EXPECT_EQ(service_->requests(failed_key), 2);
  // The undecodable copy is already cached: the second answer needs no download.
  EXPECT_LE(service_->requests(broken_key), 2);
  // The second failure starts a new back-off at the moved time, so these paints must leave nothing
  // pending.
  paint(failing, 3);
  paint(undecodable, 3);
  QTest::qWait(150);
  EXPECT_FALSE(queue_->pending(failed_key));
  EXPECT_FALSE(queue_->pending(broken_key));
}

TEST_F(QueuedPictureTest, APictureGoneBeforeItsPhotoArrivesIsNeverTouched) {
  const std::string bytes = png_bytes(64, 64);
  ShowcaseProduct row = served(bytes);
  const std::string key = row._image_entry->sha256;
  service_->hold(key);
  held_.push_back(key);
  auto picture = std::make_unique<ds::ProductPicture>(
      row, ds::PictureOptions{.detail = false, .action = {}, .photos = queue_});
  picture->resize(300, 176);
  picture->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(picture.get()));
  paint(*picture, 1);
  ASSERT_TRUE(service_->wait_held(1));
  // The picture is destroyed while its download is still held, and only then is the photo
  // released. The queue lives on, so settle() runs the delivery with its receiver already gone.
  picture.reset();
  service_->release(key);
  held_.clear();
  settle(key);
  // A new picture of the same photo finds it cached and never asks.
  ds::ProductPicture later(row, {.detail = false, .action = {}, .photos = queue_});
  // Checked without running the event loop, so the photo has to be loaded during construction.
  EXPECT_TRUE(later.loaded());
  paint(later, 2);
  EXPECT_EQ(service_->requests(key), 1);
}

// Here the queue dies along with the picture. The test therefore makes its own queue as a child of
// the page, since the fixture's queue outlives the test body.
TEST_F(QueuedPictureTest, APageClosedWhileItsPhotoDownloadsIsNeverTouched) {
  auto page = std::make_unique<QWidget>();
  auto* queue = new dsi::PhotoQueue(page.get(), [] { return false; });
  queue->set_transport(testing::PhotoService::fetch(service_));
  ShowcaseProduct row = served(png_bytes(48, 48));
  const std::string key = row._image_entry->sha256;
  service_->hold(key);
  held_.push_back(key);
  auto* picture = new ds::ProductPicture(row, {.detail = false, .action = {}, .photos = queue});
  // Done before the page is shown, so the picture appears together with it; the page also owns it
  // from here on.
  picture->setParent(page.get());
  picture->resize(300, 176);
  page->resize(320, 200);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  paint(*picture, 1);
  ASSERT_TRUE(service_->wait_held(1));
  page.reset();  // the queue and the picture go with their page
  service_->release(key);
  held_.clear();
  // settle() cannot be used because the queue no longer exists, so a fixed wait gives a late
  // delivery the chance to show itself.
  QTest::qWait(300);  // the download ends on its worker; nothing is delivered
  EXPECT_EQ(service_->requests(key), 1);
}

}  // namespace
}  // namespace velmora
