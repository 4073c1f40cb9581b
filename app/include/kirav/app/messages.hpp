#pragma once
// The application's message catalogue: the engine's names and every text of the screens and
// of the page, by stable id, in English and Hindi. Numbers keep international digits in both
// languages (the common choice of Hindi almanacs); dates, clock times and durations are
// written by the formatters of panchang-screen.hpp from the ids here.

#include <initializer_list>
#include <string>
#include <string_view>

#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/messages.hpp"

namespace kirav::app {

using runtime::Language;

const runtime::MessageCatalogue& messages();
std::string msg(std::string_view id, Language language);
std::string msg(std::string_view id, Language language, std::initializer_list<runtime::MessageArg> args);

// Sets `key` to the text of the message `id` in `language` and `key + "Id"` to the id (both
// null when `id` is empty): how a view carries an error or a notice the core keeps by id.
void addScreenMessage(runtime::Json& view, const std::string& key, std::string_view id, Language language);

// The page's own labels: every "page.*" message, keyed by the id without the prefix in
// camel case ("page.not-built" -> "notBuilt"), and the "error.*" and "recovery.*" messages by
// their full id.
runtime::Json pageTexts(Language language);
// {language, texts} for the `app_texts` command.
runtime::Json appTextsResult(std::string_view languageCode);

}  // namespace kirav::app
