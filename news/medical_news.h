#pragma once
// The news module: the Qt-free core of the medical news reader.
#include "news/medical_news_article.h"
#include "news/medical_news_constants.h"
#include "news/medical_news_feed.h"
#include "news/medical_news_files.h"
#include "news/medical_news_preferences.h"
#include "news/medical_news_text.h"
