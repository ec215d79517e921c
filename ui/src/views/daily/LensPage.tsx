// Lenses: the saved list ("/lens") and one lens over `match` ("/lens?id=…").
import { useEffect, useMemo, useState } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS, on } from "../../app/events";
import { deleteLens, readLenses, type Lens } from "../../app/lenses";
import { useNav } from "../../app/NavContext";
import { typeDef } from "../../edit/types";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { useI18n } from "../../i18n/i18n";
import { LensEditor } from "./LensEditor";
import { lensName, lensQuery, lensSummary, lensThoughts } from "./lensModel";
import { MentionList } from "../../widgets/thoughts/MentionList";
import "./daily.css";

const CAPTURED = [EVENTS.captured] as const;

function useLenses(spaceId: string | null): Lens[] {
  const [version, setVersion] = useState(0);
  useEffect(() => on(EVENTS.lenses, () => setVersion((n) => n + 1)), []);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => readLenses(spaceId), [spaceId, version]);
}

export function LensPage({ id }: { id: string | null }) {
  const { activeSpaceId } = useApp();
  const lenses = useLenses(activeSpaceId);
  const [editing, setEditing] = useState<Lens | "new" | null>(null);
  const editor = editing ? (
    <LensEditor lens={editing === "new" ? null : editing} onClose={() => setEditing(null)} />
  ) : null;
  if (!id) {
    return (
      <>
        <LensList lenses={lenses} onNew={() => setEditing("new")} />
        {editor}
      </>
    );
  }
  const lens = lenses.find((l) => l.id === id) ?? null;
  return (
    <>
      <LensDetail
        key={id}
        lens={lens}
        spaceId={activeSpaceId}
        onEdit={() => lens && setEditing(lens)}
      />
      {editor}
    </>
  );
}

function LensList({ lenses, onNew }: { lenses: Lens[]; onNew: () => void }) {
  const { t } = useI18n();
  const { go } = useNav();
  return (
    <div className="zp-page zp-lens-page" data-testid="screen-lens">
      <div className="zp-page-head zp-row-between">
        <div>
          <h1 className="zp-page-title">{t("lens.title")}</h1>
          <p className="zp-page-lede">{t("lens.lede")}</p>
        </div>
        <button
          type="button"
          className="zp-btn zp-btn-primary"
          onClick={onNew}
          data-testid="lens-new"
        >
          {t("lens.new")}
        </button>
      </div>
      <ul className="zp-lens-list">
        {lenses.map((l) => (
          <li key={l.id}>
            <button
              type="button"
              className="zp-card zp-lens-card"
              onClick={() => go(`/lens?id=${encodeURIComponent(l.id)}`)}
              data-testid="lens-card"
            >
              <span className="zp-lens-name">◌ {lensName(l, t)}</span>
              <span className="zp-muted">{lensSummary(l, t)}</span>
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}

function LensDetail(props: { lens: Lens | null; spaceId: string | null; onEdit: () => void }) {
  const { lens, spaceId, onEdit } = props;
  const { t } = useI18n();
  const { go } = useNav();
  const params = useMemo(
    () => (lens && spaceId ? lensQuery(lens, spaceId) : null),
    [lens, spaceId],
  );
  const match = useEngineQuery("graph.match", params, { reloadOn: CAPTURED });
  const graphParams = useMemo(() => (spaceId ? { space_id: spaceId } : null), [spaceId]);
  const graphQ = useEngineQuery("graph.data", graphParams, { reloadOn: CAPTURED });
  const cards = match.data?.cards ?? [];
  // A lens by type shows the thoughts of that type beside the entities of that type.
  const thoughts = useMemo(
    () => (lens ? lensThoughts(graphQ.data, lens) : []),
    [graphQ.data, lens],
  );
  const loaded = !!match.data && (!!graphQ.data || !!graphQ.error);
  const { setBreadcrumb } = useApp();
  const shownName = lens ? lensName(lens, t) : null;
  useEffect(() => {
    if (shownName) setBreadcrumb(shownName);
  }, [shownName, setBreadcrumb]);

  if (!lens) {
    return (
      <div className="zp-page" data-testid="screen-lens">
        <button type="button" className="zp-link" onClick={() => go("/lens")}>
          {t("lens.back")}
        </button>
        <div className="zp-empty" data-testid="lens-not-found">
          <div className="zp-empty-title">{t("lens.notFound")}</div>
        </div>
      </div>
    );
  }

  return (
    <div className="zp-page zp-lens-page" data-testid="screen-lens">
      <button type="button" className="zp-link" onClick={() => go("/lens")}>
        {t("lens.back")}
      </button>
      <div className="zp-page-head zp-row-between zp-lens-head">
        <div>
          <h1 className="zp-page-title" data-testid="lens-name">
            {lensName(lens, t)}
          </h1>
          <p className="zp-page-lede" data-testid="lens-summary">
            {lensSummary(lens, t)}
            {loaded ? ` · ${cards.length + thoughts.length}` : ""}
          </p>
        </div>
        <div className="zp-inbox-actions">
          <button type="button" className="zp-btn" onClick={onEdit} data-testid="lens-edit">
            {t("lens.edit")}
          </button>
          <button
            type="button"
            className="zp-btn zp-btn-danger"
            data-testid="lens-delete"
            onClick={() => {
              if (spaceId) deleteLens(spaceId, lens.id);
              go("/lens");
            }}
          >
            {t("lens.delete")}
          </button>
        </div>
      </div>
      {!loaded && !match.error ? (
        <p className="zp-muted">{t("lens.loading")}</p>
      ) : cards.length === 0 && thoughts.length === 0 ? (
        <div className="zp-empty" data-testid="lens-nothing">
          <div className="zp-empty-line">{t("lens.nothing")}</div>
        </div>
      ) : (
        <>
          {thoughts.length > 0 && (
            <section className="zp-lens-group" data-testid="lens-thoughts">
              <h2 className="zp-lens-group-head">
                {t("lens.thoughts")}
                <span className="zp-count">{thoughts.length}</span>
              </h2>
              <MentionList items={thoughts} />
            </section>
          )}
          {cards.length > 0 && (
            <section className="zp-lens-group" data-testid="lens-entities">
              <h2 className="zp-lens-group-head">
                {t("lens.entities")}
                <span className="zp-count">{cards.length}</span>
              </h2>
              <ul className="zp-plain-list zp-lens-cards">
                {cards.map((c) => (
                  <li key={c.id}>
                    <button
                      type="button"
                      className="zp-today-row"
                      onClick={() => go(`/entity?id=${encodeURIComponent(c.id)}&from=lens`)}
                      data-testid="lens-row"
                    >
                      <span className="zp-d-sigil" style={{ color: typeDef(c.type).color }}>
                        {typeDef(c.type).sigil}
                      </span>
                      <span className="zp-today-label" title={c.label}>
                        {c.label}
                      </span>
                      {c.fields?.status && (
                        <span className="zp-today-context">{c.fields.status}</span>
                      )}
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          )}
        </>
      )}
    </div>
  );
}
