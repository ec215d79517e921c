// Profile: the user as a node of their own graph. Without one, a card creates it; with
// one, its name, fields and links, every edit committed straight to the active space.
import { typeName } from "../../widgets/thoughts/labels";
import { useEffect, useState } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS } from "../../app/events";
import { refFromNode, type EntityRef } from "../../edit/entityRef";
import { entityRename } from "../../edit/operations";
import { useEngine } from "../../engine/EngineProvider";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { useI18n } from "../../i18n/i18n";
import { LinkDialog } from "../../widgets/LinkDialog";
import { useEdit } from "../../widgets/useEdit";
import { ProfileFields } from "./ProfileFields";
import { profileFields, profileLinks, selfNode } from "./profileModel";
import { cleanName, selfRecord } from "./setupRecords";

const RELOAD_ON = [EVENTS.captured];

function CreateCard({ defaultName, onDone }: { defaultName: string; onDone: () => void }) {
  const { t } = useI18n();
  const engine = useEngine();
  const { activeSpaceId } = useApp();
  const [name, setName] = useState(defaultName);
  const [touched, setTouched] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const shown = touched ? name : name || defaultName;

  async function create() {
    const record = selfRecord(shown);
    if (!record || busy) return;
    setBusy(true);
    setError(null);
    try {
      await engine.commit({ ...record, ...(activeSpaceId ? { space_id: activeSpaceId } : {}) });
      onDone();
    } catch (e) {
      setError((e as Error).message);
    } finally {
      setBusy(false);
    }
  }
  return (
    <section className="zp-card zp-prof-create" data-testid="profile-create">
      <h2>{t("profile.create.title")}</h2>
      <p className="zp-muted">{t("profile.create.desc")}</p>
      <div className="zp-input-row">
        <input
          className="zp-input"
          placeholder={t("profile.name.ph")}
          aria-label={t("profile.name.ph")}
          value={shown}
          disabled={busy}
          onChange={(e) => {
            setTouched(true);
            setName(e.target.value);
          }}
          onKeyDown={(e) => e.key === "Enter" && void create()}
          data-testid="profile-create-name"
        />
        <button
          type="button"
          className="zp-btn zp-btn-primary"
          disabled={busy || !cleanName(shown)}
          onClick={() => void create()}
          data-testid="profile-create-cta"
        >
          {busy ? t("profile.create.busy") : t("profile.create.cta")}
        </button>
      </div>
      {error && <div className="zp-error-text zp-prof-problem">{error}</div>}
    </section>
  );
}

function ProfileHead({ entity }: { entity: EntityRef }) {
  const { t } = useI18n();
  const edit = useEdit();
  const label = entity.displayLabel ?? entity.label;
  const [draft, setDraft] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const finish = () => {
    const next = draft?.trim() ?? "";
    setDraft(null);
    setProblem(null);
    if (!next || next === label) return;
    const rendered = entityRename(entity, next);
    if (!rendered.ok) return setProblem(rendered.message);
    void edit.run([rendered]);
  };
  return (
    <div className="zp-prof-head">
      <div className="zp-prof-badge" aria-hidden="true">
        {Array.from(label)[0]?.toUpperCase() ?? "·"}
      </div>
      <div className="zp-prof-id">
        {draft === null ? (
          <button
            type="button"
            className="zp-prof-name-btn"
            title={t("entity.rename.tip")}
            onClick={() => setDraft(label)}
            data-testid="profile-name"
          >
            {label}
          </button>
        ) : (
          <input
            className="zp-input zp-prof-name-input"
            autoFocus
            aria-label={t("prop.name")}
            value={draft}
            onChange={(e) => setDraft(e.target.value)}
            onBlur={finish}
            onKeyDown={(e) => {
              if (e.key === "Enter") finish();
              if (e.key === "Escape") {
                e.stopPropagation();
                setDraft(null);
              }
            }}
          />
        )}
        {(problem ?? edit.error) && <div className="zp-error-text">{problem ?? edit.error}</div>}
        <div className="zp-prof-kind">
          {typeName(t, "person").toLowerCase()} · {t("profile.you")}
        </div>
        <p className="zp-muted">{t("profile.subtitle")}</p>
      </div>
    </div>
  );
}

export function ProfilePage() {
  const { t } = useI18n();
  const engine = useEngine();
  const { activeSpaceId } = useApp();
  const edit = useEdit();
  const [defaultName, setDefaultName] = useState("");
  const [linking, setLinking] = useState(false);
  const graph = useEngineQuery("graph.data", activeSpaceId ? { space_id: activeSpaceId } : null, {
    reloadOn: RELOAD_ON,
  });

  useEffect(() => {
    let live = true;
    engine.identityWhoami().then(
      (w) => live && setDefaultName(w?.user_name ?? ""),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [engine]);

  if (!activeSpaceId) return <p className="zp-muted">Pick a Space first</p>;
  if (!graph.data) {
    return graph.error ? (
      <p className="zp-error-text">{graph.error}</p>
    ) : (
      <div className="zp-skeleton-card" aria-busy="true" />
    );
  }
  const node = selfNode(graph.data);
  if (!node) return <CreateCard defaultName={defaultName} onDone={graph.reload} />;
  const entity = refFromNode(node, graph.data.entity_fields?.[node.id]);
  const links = profileLinks(graph.data, node.id);
  return (
    <div className="zp-prof" data-testid="profile-page">
      <ProfileHead entity={entity} />
      <ProfileFields entity={entity} rows={profileFields(graph.data, node.id)} edit={edit} />
      <section className="zp-card zp-prof-section" data-testid="profile-links">
        <div className="zp-prof-section-head">
          <h2>{t("profile.links")}</h2>
          <button type="button" className="zp-link" onClick={() => setLinking(true)}>
            + {t("profile.addLink")}
          </button>
        </div>
        {links.length === 0 ? (
          <p className="zp-muted">{t("profile.linksEmpty")}</p>
        ) : (
          <ul className="zp-prof-rows">
            {links.map((l) => (
              <li key={l.key} className="zp-prof-link">
                <span className="zp-prof-key">{l.label}</span>
                <span aria-hidden="true">→</span>
                <span>{l.target}</span>
              </li>
            ))}
          </ul>
        )}
      </section>
      {linking && (
        <LinkDialog
          entity={entity}
          graph={graph.data}
          edit={edit}
          onClose={() => {
            edit.clear();
            setLinking(false);
          }}
        />
      )}
    </div>
  );
}
