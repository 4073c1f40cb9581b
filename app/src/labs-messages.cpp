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
    // The assistant's Sanskrit cards.
    {"vidyut-card.subtitle", "Linguistic and grammar analysis", "भाषिक और व्याकरणिक विश्लेषण"},
    {"vidyut-card.sanskrit-input", "Sanskrit input", "संस्कृत पाठ"},
    {"vidyut-card.scheme-input", "{scheme} input", "{scheme} पाठ"},
    {"vidyut-card.transliteration", "Transliteration", "लिप्यंतरण"},
    {"vidyut-card.iast-transliteration", "IAST transliteration", "IAST लिप्यंतरण"},
    {"vidyut-card.select-word", "Select a Sanskrit word", "कोई संस्कृत शब्द चुनें"},
    {"vidyut-card.select-word-named", "Select word {word}", "शब्द {word} चुनें"},
    {"vidyut-card.chandas-progress", "Analysing metre…", "छंद देखा जा रहा है…"},
    {"vidyut-card.chandas-failure", "Vidyut could not complete the Chandas analysis.",
     "विद्युत् छंद विश्लेषण पूरा नहीं कर सका।"},
    {"vidyut-card.chandas-retry", "Retry Chandas analysis", "छंद विश्लेषण फिर करें"},
    {"vidyut-card.chandas-empty", "No metre match returned.", "कोई छंद मेल नहीं मिला।"},
    {"vidyut-card.sandhi-progress", "Analysing {word}…", "{word} देखा जा रहा है…"},
    {"vidyut-card.sandhi-failure", "Vidyut could not complete the Sandhi analysis.",
     "विद्युत् संधि विश्लेषण पूरा नहीं कर सका।"},
    {"vidyut-card.sandhi-retry", "Retry Sandhi analysis", "संधि विश्लेषण फिर करें"},
    {"vidyut-card.sandhi-empty", "No valid Sandhi split for {word}.", "{word} का कोई मान्य संधि-विच्छेद नहीं मिला।"},
    {"vidyut-card.select-split", "Select split {part}", "विभाजित भाग {part} चुनें"},
    {"vidyut-card.grammar-progress", "Deriving forms…", "रूप बनाए जा रहे हैं…"},
    {"vidyut-card.grammar-failure", "Vidyut could not complete the Vyakarana analysis.",
     "विद्युत् व्याकरण विश्लेषण पूरा नहीं कर सका।"},
    {"vidyut-card.grammar-retry", "Retry grammar analysis", "व्याकरण विश्लेषण फिर करें"},
    {"vidyut-card.grammar-empty", "Select a stem and gender to derive its forms.",
     "रूप बनाने के लिए प्रातिपदिक और लिंग चुनें।"},
    {"vidyut-card.selected-derivation", "Selected derivation", "चुनी गई व्युत्पत्ति"},
    {"vidyut-card.nominative-singular", "nominative singular", "प्रथमा एकवचन"},
    {"vidyut-card.form-n", "form {n}", "रूप {n}"},
    {"vidyut-card.no-derived-form", "No derived form returned.", "कोई व्युत्पन्न रूप नहीं मिला।"},
    {"vidyut-card.stem", "Stem", "प्रातिपदिक"},
    {"vidyut-card.stem-placeholder", "Sanskrit stem", "संस्कृत प्रातिपदिक"},
    {"vidyut-card.masculine", "Masculine", "पुंलिंग"},
    {"vidyut-card.feminine", "Feminine", "स्त्रीलिंग"},
    {"vidyut-card.neuter", "Neuter", "नपुंसकलिंग"},
    {"vidyut-card.gender", "Gender: {label}", "लिंग: {label}"},
    {"vidyut-card.note",
     "Vidyut computes script conversion and linguistic candidates from the supplied Sanskrit. These results do not "
     "establish a translation or verified textual reading. Word, stem and gender selections stay on this device.",
     "विद्युत् दिए गए संस्कृत पाठ से लिपि-परिवर्तन और भाषिक विकल्प निकालता है। इनसे न अनुवाद तय होता है, न पाठ का "
     "प्रमाणित रूप। शब्द, प्रातिपदिक और लिंग के चुनाव इसी उपकरण पर रहते हैं।"},
    {"dharmamitra-card.translation-line", "English translation", "अंग्रेज़ी अनुवाद"},
    {"dharmamitra-card.explanation-line", "English explanation", "अंग्रेज़ी व्याख्या"},
    {"dharmamitra-card.about", "About Dharmamitra", "Dharmamitra के बारे में"},
    {"dharmamitra-card.translation", "Translation", "अनुवाद"},
    {"dharmamitra-card.explanation", "Explanation", "व्याख्या"},
};

}  // namespace

std::span<const runtime::Message> labsMessages() { return kLabsTexts; }

}  // namespace kirav::app
