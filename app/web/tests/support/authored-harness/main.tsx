// The AuthoredContent component alone, on the page's stylesheet, for the browser check: the
// tree is what the core reads from a blog body with both tags, links and images.
import { render } from "preact";
import { AuthoredContent, adishilaRuns, type AdishilaRun, type AuthoredElement } from "@kirav/web-ui";
import "../../../src/styles.css";

declare global {
  interface Window {
    kiravNavigations: string[];
    kiravOpened: string[];
    kiravRender: (tree: AuthoredElement, options?: { dark?: boolean; narrow?: boolean }) => void;
    kiravRuns: (text: string) => AdishilaRun[];
  }
}

window.kiravRuns = adishilaRuns;
window.kiravNavigations = [];
window.kiravOpened = [];
const texts = {
  somethingWentWrong: "Something went wrong",
  retryImage: "Retry image",
  openImage: "Open image",
  openImageLabel: "Open image: {label}",
  illustration: "Article illustration",
  openLinkedIllustration: "Open linked illustration",
};
window.kiravRender = (tree, options = {}) => {
  const root = document.getElementById("root")!;
  render(null, root);
  render(
    <AuthoredContent
      tree={tree}
      texts={texts}
      fontSize={24}
      transliterate={(text, script) => (script === "upper" ? text.toUpperCase() : null)}
      readingScript="hk"
      dark={options.dark}
      narrow={options.narrow}
      onNavigate={(path) => window.kiravNavigations.push(path)}
      onOpenExternal={(href) => window.kiravOpened.push(href)}
    />,
    root,
  );
};
