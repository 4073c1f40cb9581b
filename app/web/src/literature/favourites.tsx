// The favourites page: the signed-in account's verses, newest first, four at a time. Signed out
// it goes to the profile.
import { useEffect, useState } from "preact/hooks";
import { invoke, type CommandResult } from "../bridge";
import { offer, useTopic } from "../events";
import { navigate } from "../router";
import { useTexts } from "../texts";
import { Link, LoadNotice } from "./link";

type FavouritesSnapshot = CommandResult<"favourites_open">;

export function FavouritesScreen() {
  const { t } = useTexts();
  const snapshot = useTopic("favourites") as FavouritesSnapshot | null;
  const [failed, setFailed] = useState(false);
  const ask = (more: boolean, refresh: boolean) => {
    setFailed(false);
    invoke("favourites_open", { more, refresh }).then(
      (s) => {
        offer("favourites", s.generation, s);
        if (s.redirect) navigate(s.redirect, { replace: true });
      },
      () => setFailed(true),
    );
  };
  useEffect(() => ask(false, false), []);
  return (
    <div class="screen narrow" data-testid="favourites">
      <h1>{t.favouritesTitle}</h1>
      {failed || snapshot?.status === "error" ? (
        <LoadNotice
          text={(snapshot?.errorId ? t[snapshot.errorId] : undefined) ?? snapshot?.error ?? t["error.something-went-wrong"] ?? ""}
          retryLabel={t["recovery.retry"]}
          onRetry={() => ask(false, true)}
          backLabel={t.libraryTitle ?? ""}
          backHref="/"
        />
      ) : null}
      {snapshot?.status === "ready" && snapshot.items.length === 0 ? (
        <div class="lit-empty">
          <h2>{t.favouritesEmptyTitle}</h2>
          <p class="quiet">{t.favouritesEmpty}</p>
          <Link href="/bhagavad-gita/1">{t.favouritesRead}</Link>
        </div>
      ) : null}
      <ul class="lit-items">
        {snapshot?.items.map((f) => (
          <li>
            <Link href={f.path} class="lit-item">
              <span class="lit-item__original" lang="sa">
                {f.original}
              </span>
              <span class="lit-item__english">{f.english}</span>
              <span class="lit-item__kind">{f.location}</span>
            </Link>
          </li>
        ))}
      </ul>
      <div class="lit-pager">
        <button type="button" class="ui-button ui-button--quiet" onClick={() => ask(false, true)}>
          {t.favouritesRefresh}
        </button>
        {snapshot?.more ? (
          <button type="button" class="ui-button ui-button--primary" onClick={() => ask(true, false)}>
            {t.favouritesMore}
          </button>
        ) : null}
      </div>
    </div>
  );
}
