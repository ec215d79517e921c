// Thoughts: every captured thought, grouped by type, newest first, with a type filter.
import { useMemo, useState } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS } from "../../app/events";
import { useNav } from "../../app/NavContext";
import { ageText } from "./todayModel";
import { thoughtDisplay } from "../../edit/thoughtText";
import { capturedAt } from "../../edit/thoughtTime";
import { typeDef } from "../../edit/types";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { useI18n } from "../../i18n/i18n";
import { thoughtTypeName } from "../../widgets/thoughts/labels";
import { useDismiss } from "../../widgets/useDismiss";
import { hostedThoughts } from "../../edit/thoughtIndex";
import { thoughtGroups, typeCounts } from "./thoughtsModel";
import "./daily.css";

const CAPTURED = [EVENTS.captured] as const;

export function ThoughtsPage() {
  const { t, locale } = useI18n();
  const { activeSpaceId } = useApp();
  const { go } = useNav();
  const [filter, setFilter] = useState<string | null>(null);
  const [menu, setMenu] = useState(false);
  const menuRef = useDismiss(menu, () => setMenu(false));
  const [now] = useState(() => new Date());
  const params = useMemo(
    () => (activeSpaceId ? { space_id: activeSpaceId } : null),
    [activeSpaceId],
  );
  const graph = useEngineQuery("graph.data", params, { reloadOn: CAPTURED });
  const all = useMemo(() => hostedThoughts(graph.data), [graph.data]);
  const counts = useMemo(() => typeCounts(all), [all]);
  const groups = useMemo(() => thoughtGroups(all, filter), [all, filter]);

  return (
    <div className="zp-page zp-thoughts-page" data-testid="screen-thoughts">
      <div className="zp-page-head zp-row-between">
        <h1 className="zp-page-title">
          {t("thoughts.title")} <span className="zp-count">{all.length}</span>
        </h1>
        {all.length > 0 && (
          <div className="zp-menu-anchor" ref={menuRef}>
            <button
              type="button"
              className="zp-btn"
              aria-expanded={menu}
              onClick={() => setMenu((m) => !m)}
              data-testid="thoughts-type"
            >
              {t("thoughts.type")}: {filter ? thoughtTypeName(t, filter) : t("thoughts.allTypes")} ▾
            </button>
            {menu && (
              <div className="zp-menu zp-menu-right" role="menu">
                <button
                  type="button"
                  role="menuitemradio"
                  aria-checked={filter === null}
                  className="zp-menu-item"
                  onClick={() => {
                    setFilter(null);
                    setMenu(false);
                  }}
                >
                  {t("thoughts.allTypes")} <span className="zp-muted">{all.length}</span>
                </button>
                {counts.map((c) => (
                  <button
                    type="button"
                    key={c.type}
                    role="menuitemradio"
                    aria-checked={filter === c.type}
                    className="zp-menu-item"
                    onClick={() => {
                      setFilter(c.type);
                      setMenu(false);
                    }}
                  >
                    {thoughtTypeName(t, c.type)} <span className="zp-muted">{c.count}</span>
                  </button>
                ))}
              </div>
            )}
          </div>
        )}
      </div>
      {graph.data && all.length === 0 ? (
        <div className="zp-empty" data-testid="thoughts-empty">
          <div className="zp-empty-line">
            {t("thoughts.empty.a")}
            <kbd>C</kbd>
            {t("thoughts.empty.b")}
          </div>
        </div>
      ) : (
        groups.map((g) => (
          <section key={g.type} className="zp-thought-group" data-testid="thought-group">
            <h2 className="zp-group-head">
              <span style={{ color: typeDef(g.type).color }}>{typeDef(g.type).sigil}</span>{" "}
              {thoughtTypeName(t, g.type)} <span className="zp-muted">{g.items.length}</span>
            </h2>
            <ul className="zp-plain-list">
              {g.items.map(({ thought, hostId, hostLabel }, i) => (
                <li key={thought.id || `${hostId}-${i}`} className="zp-thought-line">
                  <button
                    type="button"
                    className="zp-thought-title"
                    onClick={() => thought.id && go(`/think?id=${encodeURIComponent(thought.id)}`)}
                  >
                    {thoughtDisplay(thought.body).title}
                  </button>
                  <button
                    type="button"
                    className="zp-link zp-thought-host"
                    onClick={() => go(`/entity?id=${encodeURIComponent(hostId)}`)}
                  >
                    {t("thoughts.on", { host: hostLabel })}
                  </button>
                  <span className="zp-today-age">
                    {ageText(capturedAt(thought), now, locale === "ko" ? "ko-KR" : "en-US")}
                  </span>
                </li>
              ))}
            </ul>
          </section>
        ))
      )}
    </div>
  );
}
