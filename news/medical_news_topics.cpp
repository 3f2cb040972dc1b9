// The news topics file and the check of a filter choice against it.
#include <memory>
#include <mutex>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/json_file.h"
#include "news/medical_news_feed.h"
#include "news/medical_news_json.h"

namespace velmora::medical_news {
namespace {

// The shipped file is a few kilobytes; the cap only bounds a damaged one.
constexpr std::size_t kTopicsCap = 1048576;

const char* const kBadChoice = "소식 분야와 기간을 다시 선택해 주세요.";
const char* const kBadTopic = "관심 분야를 다시 선택해 주세요.";

// Guards the creation and the dropping of g_topics, not the reading of the topics through a
// returned reference.
std::mutex g_mutex;
// Set once and never changed after (only the test seam drops it).
std::unique_ptr<const Json> g_topics;

const Json& list_member(const Json& object, std::string_view key) {
  const Json& list = detail::member(object, key);
  if (!list.is_array()) throw TypeError("'" + std::string(key) + "' is not a list");
  return list;
}

}  // namespace

// Reads the file on first use and hands out the same object from then on. If the read throws,
// g_topics stays empty and the next call tries again. The reference is used after the lock is
// released, which holds because the object does not change once set.
const Json& filters() {
  std::lock_guard lock(g_mutex);
  if (!g_topics) {
    json::FileReadOptions options;
    options.maximum = kTopicsCap;
    g_topics = std::make_unique<const Json>(
        json::read_file(app_paths::root() / "assets" / "news-topics.json", options));
  }
  return *g_topics;
}

// Any reference obtained from filters before this call dangles afterwards.
void reset_filters_for_testing() {
  std::lock_guard lock(g_mutex);
  g_topics.reset();
}

// Specialty and days are judged together and share one message; the topic is looked at only when
// both are right, so a choice wrong in every part reports the first message.
Json conditions(const Json& specialty, const Json& topic, const Json& days) {
  const Json& topics = filters();
  bool known = false;
  for (const Json& profile : list_member(topics, "profiles"))
    if (detail::member(profile, "id") == specialty) {
      known = true;
      break;
    }
  if (!known || !json::is_integer(days) || (days != 1 && days != 7 && days != 30))
    throw ValueError(kBadChoice);
  // An empty topic stands for all topics and skips the lookup. Any other value, null included, has
  // to equal a listed id.
  if (!(topic.is_string() && topic.get_ref<const std::string&>().empty())) {
    bool listed = false;
    for (const Json& entry : list_member(topics, "topics"))
      if (detail::member(entry, "id") == topic) {
        listed = true;
        break;
      }
    if (!listed) throw ValueError(kBadTopic);
  }
  return Json{{"specialty", specialty}, {"topic", topic}, {"days", days}};
}

// Takes the choice as an object with named members. Unknown names are refused before the missing
// specialty is noticed, and only the specialty is required: an object holding just that gets topic
// "" and 7 days.
Json named_conditions(const Json& named) {
  if (!named.is_object()) throw TypeError("the news options are not a JSON object");
  for (const auto& [key, value] : named.items())
    if (key != "specialty" && key != "topic" && key != "days")
      throw TypeError("named_conditions() got an unexpected keyword argument '" + key + "'");
  if (!named.contains("specialty"))
    throw TypeError("named_conditions() missing required argument: 'specialty'");
  static const Json kAllTopics = "", kWeek = 7;
  return conditions(named["specialty"], detail::member_or(named, "topic", kAllTopics),
                    detail::member_or(named, "days", kWeek));
}

}  // namespace velmora::medical_news
