// Texts of the literature screens. Scripture itself is content and never passes through here;
// these are the screens' own words, in English and in Hindi.

#include "kirav/app/literature-views.hpp"
#include "kirav/runtime/messages.hpp"

namespace kirav::app {

namespace {

using runtime::Message;

// Each row holds a key, its English text and its Hindi text, in that order. The key is what code
// asks for, so it has to stay as it is when the wording changes. A placeholder in braces must be
// spelled the same in both languages: "page.reader-progress" has {n} in "{n}% read" and again in
// the Hindi, and "page.verse-ask" has {location} in both. The word order around a placeholder is
// free, as the Hindi rows show. A new text needs both languages in the same row, and its key
// should not repeat one already here.
constexpr Message kLiteratureTexts[] = {
    {"page.library-views", "Library views", "पुस्तकालय के भाग"},
    {"page.library-title", "Library", "पुस्तकालय"},
    {"page.blog-title", "Blog", "लेख"},
    {"page.docs-title", "Docs", "दस्तावेज़"},
    {"page.favourites-title", "Favorites", "पसंदीदा"},
    {"page.loading", "Loading…", "लाया जा रहा है…"},
    {"page.library-search", "Search library by name...", "नाम से पुस्तकालय में खोजें..."},
    {"page.library-tags", "Tags", "विषय"},
    {"page.library-sort", "Sort", "क्रम"},
    {"page.library-sort.name", "Name", "नाम"},
    {"page.library-sort.original", "Original", "मूल"},
    {"page.library-sort.translation", "English", "अंग्रेज़ी"},
    {"page.library-kind.book", "Book", "ग्रंथ"},
    {"page.library-kind.epic", "Epic", "महाकाव्य"},
    {"page.library-kind.hymn", "Hymn", "सूक्त"},
    {"page.library-empty", "Nothing in the library matches. Try fewer letters or other tags.",
     "पुस्तकालय में कुछ मेल नहीं खाता। कम अक्षर या दूसरे विषय आज़माएँ।"},
    {"page.reader-not-found", "Something went wrong", "कुछ गड़बड़ हो गई"},
    {"page.breadcrumbs", "Where you are", "आप कहाँ हैं"},
    {"page.index.books", "Books", "कांड"},
    {"page.index.chapters", "Chapters", "अध्याय"},
    {"page.index.sections", "Sections", "खंड"},
    {"page.reader-window", "Verses", "श्लोक"},
    {"page.reader-verse", "Verse {n}", "श्लोक {n}"},
    {"page.reader-progress", "{n}% read", "{n}% पढ़ा"},
    {"page.reader-pager", "Previous and next", "पिछला और अगला"},
    {"page.reader-previous", "Previous", "पिछला"},
    {"page.reader-next", "Next", "अगला"},
    {"page.reader-previous-chapter", "Previous chapter", "पिछला अध्याय"},
    {"page.reader-next-chapter", "Next chapter", "अगला अध्याय"},
    {"page.reader-previous-section", "Previous section", "पिछला खंड"},
    {"page.reader-next-section", "Next section", "अगला खंड"},
    {"page.verse-label", "Verse {n}", "श्लोक {n}"},
    {"page.verse-open", "Open verse {n}", "श्लोक {n} खोलें"},
    {"page.verse-share", "Share verse {n}", "श्लोक {n} साझा करें"},
    {"page.verse-share-failed", "The verse could not be copied. Select the text and copy it yourself.",
     "श्लोक कॉपी नहीं हो सका। पाठ चुनकर स्वयं कॉपी करें।"},
    {"page.verse-hear", "Hear verse", "श्लोक सुनें"},
    {"page.verse-stop", "Stop verse audio", "श्लोक का स्वर रोकें"},
    {"page.verse-no-voice", "This device has no voice for this language. Install one in the system settings.",
     "इस उपकरण में इस भाषा की कोई आवाज़ नहीं है। सिस्टम सेटिंग में एक आवाज़ जोड़ें।"},
    {"page.verse-ask", "Ask duzezIRI about Verse {location}", "श्लोक {location} के बारे में duzezIRI से पूछें"},
    {"page.verse-show-notes", "Show passage notes", "अंश की टिप्पणियाँ दिखाएँ"},
    {"page.verse-hide-notes", "Hide passage notes", "अंश की टिप्पणियाँ छिपाएँ"},
    {"page.favourite-add", "Add to favourites", "पसंदीदा में जोड़ें"},
    {"page.favourite-remove", "Remove from favourites", "पसंदीदा से हटाएँ"},
    {"page.favourite-verse", "Favourite verse", "पसंदीदा श्लोक"},
    {"page.favourite-signed-out", "Add verse to your favourites and access it later in your profile.",
     "श्लोक को पसंदीदा में जोड़ें और बाद में अपनी प्रोफ़ाइल में पढ़ें।"},
    {"page.reader-modes", "Reader modes", "पढ़ने के ढंग"},
    {"page.reader-focus", "Focus mode", "एकाग्र ढंग"},
    {"page.reader-focus-hint", "Dim the interface to enhance focus.", "ध्यान बढ़ाने के लिए बाकी स्क्रीन धीमी करें।"},
    {"page.reader-monochrome", "Monochrome mode", "श्वेत-श्याम ढंग"},
    {"page.reader-monochrome-hint", "Change the reader theme to monochrome.", "पाठक का रंग श्वेत-श्याम करें।"},
    {"page.reader-layers", "Layers", "परतें"},
    {"page.reader-translation", "Translation", "अनुवाद"},
    {"page.reader-translation-english", "English", "अंग्रेज़ी"},
    {"page.reader-translation-hindi", "Hindi", "हिन्दी"},
    {"page.reader-layer-source", "Translate from", "किससे अनुवाद करें"},
    {"page.reader-source-english", "The English translation", "अंग्रेज़ी अनुवाद"},
    {"page.reader-source-original", "The original", "मूल पाठ"},
    {"page.reader-layer-enabled", "Show this layer", "यह परत दिखाएँ"},
    {"page.reader-layer-type", "Layer type", "परत का प्रकार"},
    {"page.reader-layer-value", "Layer option", "परत का विकल्प"},
    {"page.reader-layer-up", "Move up", "ऊपर ले जाएँ"},
    {"page.reader-layer-down", "Move down", "नीचे ले जाएँ"},
    {"page.reader-layer-remove", "Remove", "हटाएँ"},
    {"page.reader-layer-add", "Add layer", "परत जोड़ें"},
    {"page.docs-contents", "Contents", "विषय-सूची"},
    {"page.docs-read-chapter", "Read chapter:", "अध्याय पढ़ें:"},
    {"page.favourites-empty-title", "Add Favourites", "पसंदीदा जोड़ें"},
    {"page.favourites-empty", "Favourite a verse by clicking the heart icon on the verse.",
     "किसी श्लोक पर दिल के चिह्न को दबाकर उसे पसंदीदा बनाएँ।"},
    {"page.favourites-read", "Read Bhagavad Gita", "भगवद्गीता पढ़ें"},
    {"page.favourites-refresh", "Refresh", "फिर से लाएँ"},
    {"page.favourites-more", "See more", "और देखें"},
};

}  // namespace

// Hands out a view of the table, not a copy. The array has static storage, so the span stays valid
// for the whole run and the caller has nothing to free. The span takes its length from the array
// type, so a row added above is included with no count to update, and rows come out in the order
// they are written. The array sits in an unnamed namespace, which makes this function the only way
// to reach it from outside. The keys here all begin with "page."; the "literature." keys that the
// view models pass to msg are not in this table.
std::span<const runtime::Message> literatureMessages() { return kLiteratureTexts; }

}  // namespace kirav::app
