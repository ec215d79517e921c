// The header: history controls, the active space with its sigil, the breadcrumb, and on
// the right the connect and packs buttons, the preview badge and the commit count.
import { useState } from "react";
import { SharedBadge } from "../widgets/cloud/SharedBadge";
import { useI18n } from "../i18n/i18n";
import { useApp } from "./AppContext";
import { useNav } from "./NavContext";
import { Icon } from "../widgets/Icon";
import { canGoBack, canGoForward, recents } from "./history";
import { resolvePath, routeLabel, splitRoute, titleKey } from "./routes";
import { SPACE_SIGILS, chooseSigil, splitSpaceId } from "./sigils";
import { useSpaceSigil } from "./Sidebar";
import { useDismiss } from "../widgets/useDismiss";

const FROM_SCREENS: Record<string, string> = {
  map: "route.map",
  thinking: "route.thinking",
  registry: "route.registry",
  lens: "route.lens",
  project: "route.project",
  today: "route.today",
};

const FROM_PATHS: Record<string, string> = {
  map: "/map",
  thinking: "/map?layer=thinking",
  registry: "/registry",
  lens: "/lens",
  project: "/project",
  today: "/today",
};

function Breadcrumb() {
  const { t } = useI18n();
  const { breadcrumb } = useApp();
  const nav = useNav();
  const { path, query } = splitRoute(nav.route);
  const r = resolvePath(path);
  if (r.kind !== "screen" || r.screen === "today") return null;
  let crumbs: Array<{ label: string; to?: string }>;
  if (r.screen === "entity") {
    const from = query.get("from") ?? "";
    const key = FROM_SCREENS[from] ?? "route.registry";
    crumbs = [
      { label: t(key), to: FROM_PATHS[from] ?? "/registry" },
      { label: breadcrumb || query.get("id") || t("route.entity") },
    ];
  } else if (r.screen === "think") {
    crumbs = [
      { label: t("route.thoughts"), to: "/thoughts" },
      { label: breadcrumb || t("route.think") },
    ];
  } else if ((r.screen === "lens" || r.screen === "project") && query.get("id") && breadcrumb) {
    // One lens or one project: its list, then its own name.
    crumbs = [{ label: t(titleKey(r.screen)), to: FROM_PATHS[r.screen] }, { label: breadcrumb }];
  } else {
    crumbs = [{ label: t(titleKey(r.screen)) }];
  }
  return (
    <nav className="zp-crumbs" aria-label={t("header.breadcrumb")} data-testid="breadcrumb">
      {crumbs.map((c, i) => (
        <span key={i} className="zp-crumb">
          <span className="zp-crumb-sep" aria-hidden="true">
            ›
          </span>
          {c.to ? (
            <button type="button" className="zp-crumb-link" onClick={() => nav.go(c.to!)}>
              {c.label}
            </button>
          ) : (
            <span className="zp-crumb-current">{c.label}</span>
          )}
        </span>
      ))}
    </nav>
  );
}

export function Header() {
  const { t } = useI18n();
  const app = useApp();
  const nav = useNav();
  const [recentOpen, setRecentOpen] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const recentRef = useDismiss(recentOpen, () => setRecentOpen(false));
  const paletteRef = useDismiss(paletteOpen, () => setPaletteOpen(false));
  const sigil = useSpaceSigil(app.activeSpaceId);
  const space = app.activeSpaceId ? splitSpaceId(app.activeSpaceId) : null;
  const commits = app.status?.commit_count;

  return (
    <header className="zp-header" data-testid="header">
      <div className="zp-history">
        <button
          type="button"
          className="zp-icon-btn"
          onClick={nav.back}
          disabled={!canGoBack(nav.history)}
          aria-label={t("nav.back")}
          title={t("nav.back")}
        >
          <Icon name="left" />
        </button>
        <button
          type="button"
          className="zp-icon-btn"
          onClick={nav.forward}
          disabled={!canGoForward(nav.history)}
          aria-label={t("nav.forward")}
          title={t("nav.forward")}
        >
          <Icon name="right" />
        </button>
        <div className="zp-popover-anchor" ref={recentRef}>
          <button
            type="button"
            className="zp-icon-btn"
            onClick={() => setRecentOpen((v) => !v)}
            aria-label={t("nav.recent")}
            title={t("nav.recent")}
            aria-expanded={recentOpen}
          >
            <Icon name="clock" />
          </button>
          {recentOpen && (
            <div className="zp-menu zp-recent-menu" role="menu">
              <div className="zp-menu-title">{t("nav.recent")}</div>
              {recents(nav.history).map((route) => (
                <button
                  type="button"
                  role="menuitem"
                  key={route}
                  className={`zp-menu-item${route === nav.route ? " is-active" : ""}`}
                  onClick={() => {
                    setRecentOpen(false);
                    nav.go(route);
                  }}
                >
                  <span className="zp-ellipsis">{routeLabel(route, t)}</span>
                  <span className="zp-menu-meta zp-mono">{splitRoute(route).path}</span>
                </button>
              ))}
              {nav.history.visits.length === 0 && (
                <div className="zp-menu-empty">{t("nav.recent.empty")}</div>
              )}
            </div>
          )}
        </div>
      </div>

      <div className="zp-header-space">
        <div className="zp-popover-anchor" ref={paletteRef}>
          <button
            type="button"
            className="zp-sigil is-button"
            onClick={() => setPaletteOpen((v) => !v)}
            disabled={!app.activeSpaceId}
            aria-label={t("header.sigil")}
            title={t("header.sigil")}
            data-testid="header-sigil"
          >
            {sigil}
          </button>
          {paletteOpen && app.activeSpaceId && (
            <div className="zp-menu zp-sigil-palette" role="menu">
              {SPACE_SIGILS.map((s) => (
                <button
                  type="button"
                  key={s}
                  className={`zp-sigil-choice${s === sigil ? " is-active" : ""}`}
                  onClick={() => {
                    chooseSigil(app.activeSpaceId!, s);
                    setPaletteOpen(false);
                  }}
                >
                  {s}
                </button>
              ))}
            </div>
          )}
        </div>
        <span className="zp-space-id" data-testid="header-space">
          {space ? (
            <>
              {space.owner ? <span className="zp-space-owner">{space.owner}/</span> : null}
              <span className="zp-space-title">
                {space.isMind ? t("header.yourMind") : space.name}
              </span>
            </>
          ) : (
            <span className="zp-space-owner">{t("header.noSpace")}</span>
          )}
        </span>
        <SharedBadge spaceId={app.activeSpaceId} />
        <Breadcrumb />
      </div>

      <div className="zp-header-right">
        <button
          type="button"
          className="zp-btn zp-btn-ghost"
          onClick={() => app.openDialog("connect")}
          data-testid="header-connect"
          title={t("header.connect")}
          aria-label={t("header.connect")}
        >
          <Icon name="plug" />
          <span className="zp-hide-narrow">{t("header.connect.short")}</span>
        </button>
        <button
          type="button"
          className="zp-btn zp-btn-ghost"
          onClick={() => app.openDialog("packs")}
          data-testid="header-packs"
          title={t("header.packs")}
          aria-label={t("header.packs")}
        >
          <Icon name="pack" />
          <span className="zp-hide-narrow">{t("header.packs.short")}</span>
        </button>
        {!app.insideShell && (
          <span
            className="zp-badge is-warn"
            title={t("header.preview.tip")}
            data-testid="preview-badge"
          >
            {t("header.preview")}
          </span>
        )}
        {typeof commits === "number" && (
          <span className="zp-badge" data-testid="commit-count">
            <Icon name="commit" size={14} />
            {t("header.commits", { n: commits })}
          </span>
        )}
      </div>
    </header>
  );
}

export function TabBar() {
  const { t } = useI18n();
  const nav = useNav();
  const { tabs } = nav;
  return (
    <div className="zp-tabbar" role="tablist" data-testid="tabbar">
      {tabs.tabs.map((tab) => {
        const active = tab.id === tabs.activeId;
        const label = tab.title || routeLabel(tab.route, t);
        return (
          <div key={tab.id} className={`zp-tab${active ? " is-active" : ""}`}>
            <button
              type="button"
              role="tab"
              aria-selected={active}
              className="zp-tab-label"
              onClick={() => !active && nav.selectTab(tab.id)}
              title={label}
            >
              {label}
            </button>
            {tabs.tabs.length > 1 && (
              <button
                type="button"
                className="zp-tab-close"
                onClick={() => nav.closeTab(tab.id)}
                aria-label={t("tabs.close")}
                title={t("tabs.close")}
              >
                <Icon name="x" size={12} />
              </button>
            )}
          </div>
        );
      })}
      <button
        type="button"
        className="zp-tab-new"
        onClick={nav.openTab}
        aria-label={t("tabs.new")}
        title={t("tabs.new")}
      >
        <Icon name="plus" size={14} />
      </button>
    </div>
  );
}
