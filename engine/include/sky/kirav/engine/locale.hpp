#pragma once
// The engine's name tables, one per language ("en", "hi"). Lists are indexed by the engine's
// index conventions (nakshatras from Ashwini, signs from Mesha, grahas in hora order, ...).
// The texts are catalogue messages ("nakshatra.ashwini", "graha.sun", "quality.auspicious",
// "samvatsara.prabhava", ...), so a screen can name an item by id in either language.

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/runtime/messages.hpp"

namespace kirav::engine {

using NameList = std::vector<std::string>;
using NameMap = std::map<std::string, std::string, std::less<>>;

struct LocaleTable {
  std::string language;
  NameList tithiNames;      // 14, within the paksha: Pratipada ... Chaturdashi
  NameList nakshatraNames;  // 27
  NameList yogaNames;
  struct {
    NameList movable, fixed;
  } karanaNames;
  struct {
    NameList name, short_;  // `short` in the records
  } varaNames;
  struct {
    std::string shukla, krishna;
  } pakshaNames;
  NameList masaNames;  // 12: rashi and solar-month names
  NameList chandraMasaNames;
  NameList choghadiyaNames;
  NameList gowriNames;
  NameList doGhatiNames;  // 30: 15 by day, then 15 by night
  NameList grahaNames;    // 7, hora order: Sun, Venus, Mercury, Moon, Saturn, Jupiter, Mars
  NameMap qualityNames;
  NameMap bhadraLocationNames;
  NameMap panchakaTypeNames;
  NameMap eclipse;
  NameMap specialYogaNames;
  NameList anandadiYogaNames;
  NameList chandraBalamNames;  // shubha, ashubha
  NameList tarabalaNames;      // 9 taras from Janma
  NameMap festivalNames;
  NameMap misc;
};

// Every name of the tables as catalogue messages, lists in index order.
std::span<const runtime::Message> localeMessages();

// The table for "en" or "hi"; any other code gives "en".
const LocaleTable& localeTable(std::string_view language);

}  // namespace kirav::engine
