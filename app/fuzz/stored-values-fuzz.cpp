// The readers of every storage key on any stored text: a value that fails its schema is
// absent (the defaults apply), never a crash, and a value a reader accepts survives being
// written back and read again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/app/panchang-screen.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace kr = kirav::runtime;
namespace ka = kirav::app;
namespace ke = kirav::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kr::MemoryKeyValueStore store;
  try {
    for (std::string_view key : {ka::kPanchangSettingsKey, ka::kPanchangObserverKey, ke::NAME_DISPLAY_STORAGE_KEY}) {
      store.set(key, text);
    }
  } catch (const kr::StorageError&) {
    return 0;  // not UTF-8 or too long: such a text is never stored
  }

  const ka::PanchangSettings settings = ka::readPanchangSettings(store);
  ka::writePanchangSettings(store, settings);
  const ka::PanchangSettings settingsAgain = ka::readPanchangSettings(store);
  fuzz::check(settingsAgain.ayanamsa == settings.ayanamsa && settingsAgain.timeFormat == settings.timeFormat);

  if (const auto observer = ka::readObserverState(store)) {
    fuzz::check(ka::isObserverLocation(observer->place));
    ka::writeObserverState(store, *observer);
    const auto again = ka::readObserverState(store);
    fuzz::check(again && again->place.label == observer->place.label && again->date == observer->date &&
                again->calendarMode == observer->calendarMode);
  }

  const ke::NameDisplayPreference names = ke::loadNameDisplayPreference(store);
  static_cast<void>(names);
  return 0;
}
