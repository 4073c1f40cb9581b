#pragma once
// The Labs workspace's controller on the core thread: the passage being edited and its
// restoring from the stores, script detection until a scheme is chosen by hand, one history
// entry per 800 ms pause in typing (on the executor's timers, so tests drive its clock), the
// tool switches and the layer stack, and the analyses (metres, padas, the selected word's
// splits, a stem's forms), each a keyed result run on the calculation pool only while the view
// is active and its tool is on. Each change publishes the snapshot.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kirav/app/core-threads.hpp"
#include "kirav/app/labs-store.hpp"
#include "kirav/app/vidyut-result.hpp"
#include "kirav/literature/translation.hpp"
#include "kirav/runtime/http.hpp"
#include "kirav/runtime/messages.hpp"
#include "kirav/sanskrit/subanta.hpp"

namespace kirav::app {

struct LabsServices {
  std::shared_ptr<runtime::KeyValueStore> store;  // device storage
  VidyutReporter report;                          // analysis failures (default: the fault log)
  // The hosted translation API; without a client or base address translation layers say so.
  std::shared_ptr<runtime::HttpClient> http;
  literature::TranslationEndpoint endpoint;
};

// The Labs view's own words (the "page.labs-*" messages).
std::span<const runtime::Message> labsMessages();

class LabsController {
 public:
  LabsController(LabsServices services, CoreThreads threads);
  ~LabsController();
  LabsController(const LabsController&) = delete;
  LabsController& operator=(const LabsController&) = delete;

  // The view is shown ("/?view=labs") or left; analyses and detection run only while shown.
  void setActive(bool active);
  // Typing: the text (cut to 2,000 characters) replaces the passage's.
  void changeText(std::string_view text);
  // A scheme chosen by hand; detection stops for this view. False for a non-analysis scheme.
  bool changeScheme(std::string_view scheme);
  // A history entry becomes the passage; false for an index out of range.
  bool chooseHistory(std::size_t index);
  void retryHistory();

  bool setTool(std::string_view key, bool on);
  void setPadaSplit(bool on);
  // The word under analysis: one of the input's words (by index), or a split part.
  bool selectWord(std::size_t index);
  void selectPart(std::string_view part);
  void setStem(std::string_view stem);
  bool setGender(std::string_view linga);  // "Pum", "Stri", "Napumsaka"

  // Layer controls: false when the change is not a valid configuration.
  bool addLayer();
  bool removeLayer(std::string_view key);
  bool updateLayer(std::string_view key, std::optional<std::string> name, std::optional<std::string> value,
                   std::optional<bool> enabled);
  void retryLayers();
  // Analysis retries, by stage name ("chandas", "padas", "sandhi", "grammar").
  void retry(std::string_view stage);

  // The analysis under a reader's verse: its metres (of the Harvard–Kyoto transliteration, only
  // for a Sanskrit verse and with the reader's chanda switch on) with the caption outside focus
  // mode; with sandhi or vyākaraṇa on, the splits of a word of the original and a stem's forms.
  // `done` gets the view once its analyses have settled.
  struct VerseRequest {
    std::string verseId;
    std::string transliteration;
    std::string sourceLanguage;  // the verse's language code ("sa", ...)
    bool focus = false;
    bool active = true;
    std::string original;  // the verse's own text, for its words
    std::optional<std::string> word, part, stem, linga;
  };
  void verseAnalysis(const VerseRequest& request, std::function<void(const runtime::Json&)> done);
  // The reader's own tool switches ("public-reader.vidyut-tools.v1").
  bool setReaderTool(std::string_view key, bool on);
  runtime::Json readerTools() const;

  runtime::Json snapshot() const;
  // Calls `done` with the snapshot once no analysis is loading: at once when none is.
  void whenSettled(std::function<void(const runtime::Json&)> done);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kirav::app
