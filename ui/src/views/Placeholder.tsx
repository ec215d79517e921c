// The screens that arrive in coming builds: each shows its title and what it will hold,
// and Today shows the active space at a glance.
import { useI18n } from "../i18n/i18n";
import { useApp } from "../app/AppContext";
import { Icon } from "../widgets/Icon";
import { splitSpaceId } from "../app/sigils";
import type { ScreenId } from "../app/routes";

const ICONS: Record<ScreenId, string> = {
  today: "today",
  inbox: "inbox",
  calendar: "calendar",
  thoughts: "thoughts",
  lens: "lens",
  map: "map",
  project: "project",
  registry: "registry",
  entity: "spark",
  think: "thoughts",
  settings: "gear",
};

const SHORTCUTS: Array<[string, string]> = [
  ["D", "route.today"],
  ["G", "route.map"],
  ["T", "route.thoughts"],
  ["L", "route.lens"],
  ["R", "route.registry"],
  ["C", "keys.capture"],
  ["P", "keys.project"],
];

function Glance() {
  const { t, locale } = useI18n();
  const { status, activeSpaceId } = useApp();
  const number = (n: number | undefined, digits = 0) =>
    typeof n === "number"
      ? n.toLocaleString(locale === "ko" ? "ko-KR" : "en-US", { maximumFractionDigits: digits })
      : "—";
  const cells: Array<[string, string, string]> = [
    ["commit", t("soon.commits"), number(status?.commit_count)],
    ["branch", t("soon.branch"), status?.branch || "—"],
    ["gauge", t("soon.quality"), number(status?.quality, 1)],
    ["alert", t("soon.blockers"), number(status?.blockers?.length)],
  ];
  return (
    <div className="zp-grid-2">
      <section className="zp-card" data-testid="glance">
        <div className="zp-card-head">
          <span>{t("soon.status")}</span>
          {activeSpaceId ? <span className="zp-muted zp-mono">{activeSpaceId}</span> : null}
        </div>
        <div className="zp-stats">
          {cells.map(([icon, label, value]) => (
            <div key={label} className="zp-stat">
              <span className="zp-stat-label">
                <Icon name={icon} size={14} />
                {label}
              </span>
              <span className="zp-stat-value">{value}</span>
            </div>
          ))}
        </div>
      </section>
      <section className="zp-card">
        <div className="zp-card-head">
          <span>{t("soon.keys")}</span>
        </div>
        <ul className="zp-keys">
          {SHORTCUTS.map(([key, label]) => (
            <li key={key}>
              <kbd className="zp-hint">{key}</kbd>
              <span>{t(label)}</span>
            </li>
          ))}
          <li>
            <kbd className="zp-hint">⌘K</kbd>
            <span>{t("route.search")}</span>
          </li>
        </ul>
      </section>
    </div>
  );
}

export function Placeholder({ screen, title }: { screen: ScreenId; title: string }) {
  const { t, locale } = useI18n();
  const { activeSpaceId } = useApp();
  const space = activeSpaceId ? splitSpaceId(activeSpaceId) : null;
  const today = new Date().toLocaleDateString(locale === "ko" ? "ko-KR" : "en-US", {
    weekday: "long",
    month: "long",
    day: "numeric",
  });
  return (
    <div className="zp-page" data-testid={`screen-${screen}`}>
      <div className="zp-page-head">
        <div className="zp-eyebrow">
          {screen === "today"
            ? today
            : space
              ? space.isMind
                ? t("header.yourMind")
                : space.name
              : t("soon.eyebrow")}
        </div>
        <h1 className="zp-page-title">{title}</h1>
        <p className="zp-page-lede">{t(`soon.${screen}`)}</p>
      </div>
      {screen === "today" ? (
        <Glance />
      ) : (
        <div className="zp-empty">
          <div className="zp-empty-icon" aria-hidden="true">
            <Icon name={ICONS[screen]} size={22} />
          </div>
          <div className="zp-empty-title">{title}</div>
          <div className="zp-empty-line">{t("soon.eyebrow")}</div>
        </div>
      )}
    </div>
  );
}
