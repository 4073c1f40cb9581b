// Texts of the Labs workspace and of the Sanskrit cards, in English and in Hindi. Names of the
// analyses (chanda, sandhi, vyākaraṇa) stay in their Sanskrit form in both languages.

#include "kirav/app/labs-controller.hpp"
#include "kirav/runtime/messages.hpp"

namespace kirav::app {

namespace {

using runtime::Message;

constexpr Message kLabsTexts[] = {
    {"page.labs-title", "Labs", "प्रयोगशाला"},
    {"page.labs-navigation", "labs navigation", "प्रयोगशाला नेविगेशन"},
    {"page.labs-history", "history", "इतिहास"},
    {"page.labs-example", "example", "उदाहरण"},
    {"page.labs-input", "Sanskrit input", "संस्कृत पाठ"},
    {"page.labs-detected-input", "Detected input", "पहचानी गई लिपि"},
    {"page.labs-input-script", "Input script", "पाठ की लिपि"},
    {"page.labs-updating", "updating layers…", "परतें बदल रही हैं…"},
    {"page.labs-updates", "layers update as you type.", "लिखते ही परतें बदलती हैं।"},
    {"page.labs-split-by-metre", "split by detected metre", "पहचाने गए छंद से पाद बाँटें"},
    {"page.labs-match-type", "match type: {type}", "मेल का प्रकार: {type}"},
    {"page.labs-input-words", "Input words", "पाठ के शब्द"},
    {"page.labs-sanskrit-words", "Sanskrit words", "संस्कृत शब्द"},
    {"page.labs-chanda", "chanda", "छंद"},
    {"page.labs-sandhi", "sandhi", "संधि"},
    {"page.labs-vyakarana", "vyākaraṇa", "व्याकरण"},
    {"page.labs-analyse-part", "Analyse split part {part}", "विभाजित भाग {part} को आगे देखें"},
    {"page.labs-no-split", "No valid split for {word}.", "{word} का कोई मान्य विभाजन नहीं मिला।"},
    {"page.labs-stem", "stem", "प्रातिपदिक"},
    {"page.labs-gender", "gender", "लिंग"},
    {"page.labs-masculine", "masculine", "पुंलिंग"},
    {"page.labs-feminine", "feminine", "स्त्रीलिंग"},
    {"page.labs-neuter", "neuter", "नपुंसकलिंग"},
    {"page.labs-no-forms", "Add a Sanskrit stem to the input to generate its noun forms.",
     "संज्ञा रूप बनाने के लिए पाठ में कोई संस्कृत प्रातिपदिक जोड़ें।"},
    {"page.labs-research-layer", "Research layer {n}: {name}", "शोध परत {n}: {name}"},
    {"page.labs-tools", "labs tools", "प्रयोगशाला उपकरण"},
    {"page.labs-layers", "layers", "परतें"},
    {"page.labs-vidyut", "vidyut", "विद्युत्"},
    {"page.labs-settings", "settings", "सेटिंग्स"},
    {"page.labs-open-navigation", "Open labs navigation", "प्रयोगशाला नेविगेशन खोलें"},
    {"page.labs-open-layers", "Open layers", "परतें खोलें"},
    {"page.labs-open-vidyut", "Open vidyut", "विद्युत् खोलें"},
    {"page.labs-open-settings", "Open settings", "सेटिंग्स खोलें"},
    {"page.labs-close-panel", "Close reading panel", "पठन पटल बंद करें"},
    {"page.labs-create-layer", "create layer", "परत जोड़ें"},
    {"page.labs-remove-layer", "remove layer", "परत हटाएँ"},
    {"page.labs-layer-enabled", "shown", "दिखाएँ"},
    {"page.labs-sign-in", "Sign in on the profile page to use this layer.",
     "यह परत देखने के लिए प्रोफ़ाइल पृष्ठ पर साइन इन करें।"},
    {"page.labs-chanda-caption", "chanda classification by vidyut", "छंद वर्गीकरण: विद्युत्"},
    {"page.labs-unavailable", "Labs is not available. Restart the application and try again.",
     "प्रयोगशाला उपलब्ध नहीं है। ऐप फिर से खोलकर प्रयास करें।"},
    {"page.labs-translation-pending", "Translation requested.", "अनुवाद माँगा गया है।"},
};

}  // namespace

std::span<const runtime::Message> labsMessages() { return kLabsTexts; }

}  // namespace kirav::app
