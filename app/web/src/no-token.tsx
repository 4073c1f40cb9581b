// The page in a browser tab that has no launch token. The core's texts are out of reach without
// one, so this page carries its own few words, in both languages of the application.
import { Notice } from "@kirav/web-ui";

export function NoToken() {
  return (
    <div class="frame">
      <main class="frame__main">
        <div class="screen" data-testid="no-token">
          <Notice tone="info">
            <span lang="en">
              Open the address that <code>kirav-sh --serve</code> printed in its terminal: it carries the key of this
              launch.
            </span>
          </Notice>
          <Notice tone="info">
            <span lang="hi">
              <code>kirav-sh --serve</code> ने अपने टर्मिनल में जो पता छापा है, उसे खोलें: उसमें इस शुरुआत की कुंजी है।
            </span>
          </Notice>
        </div>
      </main>
    </div>
  );
}
