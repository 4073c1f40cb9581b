#pragma once
// The texts of the research chapter: clean-up of model readings, verse translations and
// Sanskrit verse text (hand-written scanners), citations of verse locations, the in-report
// anchors of evidence, and the source-language table that marks verse text.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::reports {

// A reading or summary text: drops every "(...)" or "[...]" group, with the blanks before
// it, whose comma-separated items are all evidence keys ("Sun:house:/bphs/24/1",
// "Moon+Mars:conjunction:/x/1"; grahas in any case), then the blanks and tabs before , . ; : ! ?,
// and trims.
std::string cleanResearchReading(std::string_view text);
// A translation or a quote: white space collapsed, "1 st" joined to "1st", no blank before
// , . ; : ! ?, one blank after , ; : ! ? when an ASCII letter follows, none inside brackets at
// their edges; trimmed.
std::string cleanResearchTranslation(std::string_view text);
// Sanskrit verse text: "।।" and "||" become "॥", "|" becomes "।", "." becomes "-"; white
// space collapsed; trimmed. Other languages keep their text.
std::string cleanVerseText(std::string_view text, std::string_view languageCode);
// A translation on a verse card: ",.", "..", "-:" and ": -" become a blank, the danda
// replacements, white space collapsed, trimmed.
std::string cleanCardTranslation(std::string_view text);

// "Brihat Parashara Hora Shastra 1.2" from the text's slug name and the location
// "/brihat-parashara-hora-shastra/1/2".
std::string verseCitation(std::string_view literatureName, std::string_view location);
// "verse-" and the id with every UTF-16 unit outside ASCII letters and digits as "-".
std::string verseAnchorBase(std::string_view evidenceId);

// One anchor per evidence id, at most kMaxAnchorLength characters, distinct for distinct ids:
// a long anchor is cut and ends in a digest of its id, and an anchor taken by an earlier id
// gets "-2", "-3", ... so each citation lands on its own verse.
inline constexpr std::size_t kMaxAnchorLength = 200;
class VerseAnchors {
 public:
  // Assigns in the order given; an id seen before keeps its anchor.
  const std::string& add(std::string_view evidenceId);
  // The anchor of an added id, or an empty text.
  std::string find(std::string_view evidenceId) const;

 private:
  std::map<std::string, std::string, std::less<>> byId_;
  std::map<std::string, bool, std::less<>> taken_;
};

struct SourceLanguage {
  std::string code;    // "sa" ... or "und"
  std::string name;    // "sanskrit" ... or "original text"
  std::string script;  // "Devanagari", "HarvardKyoto", ...
};
// By code, name or alias, ignoring ASCII case and surrounding white space.
SourceLanguage resolveSourceLanguage(std::string_view label);

}  // namespace kirav::reports
