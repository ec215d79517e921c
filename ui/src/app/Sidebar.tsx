// The sidebar: views, projects, the space switcher and the user menu.
import { useEffect, useMemo, useRef, useState } from "react";
import { SharedBadge } from "../widgets/cloud/SharedBadge";
import { useEngine } from "../engine/EngineProvider";
import type { Endeavor } from "../engine/types";
import { useI18n } from "../i18n/i18n";
import { useApp } from "./AppContext";
import { useNav } from "./NavContext";
import { EVENTS, on } from "./events";
import { Icon } from "../widgets/Icon";
import { initialOf, registryGroups } from "./sidebarData";
import { useInbox } from "./inbox/InboxProvider";
import { readLenses } from "./lenses";
import { lensName } from "../views/daily/lensModel";
import { SIGIL_EVENT, sigilOf, splitSpaceId } from "./sigils";
import { KEYS, readKey, writeKey } from "./storage";
import { useEngineData } from "./useEngineData";
import { useStoredFlag } from "./useStoredFlag";
import { useDismiss } from "../widgets/useDismiss";

function useSigils(): number {
  const [n, setN] = useState(0);
  useEffect(() => {
    const bump = () => setN((x) => x + 1);
    const offSigil = on(SIGIL_EVENT, bump);
    const onStorage = (e: StorageEvent) => e.key === KEYS.spaceSigils && bump();
    window.addEventListener("storage", onStorage);
    return () => {
      offSigil();
      window.removeEventListener("storage", onStorage);
    };
  }, []);
  return n;
}

export function useSpaceSigil(spaceId: string | null): string {
  const version = useSigils();
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => (spaceId ? sigilOf(spaceId) : "·"), [spaceId, version]);
}

function NavItem(props: {
  icon: string;
  label: string;
  hint?: string;
  count?: number;
  active: boolean;
  collapsed: boolean;
  onClick: () => void;
  expanded?: boolean;
  onToggle?: () => void;
  testId?: string;
}) {
  const { icon, label, hint, count, active, collapsed, onClick, expanded, onToggle } = props;
  return (
    <div className={`zp-nav-row${active ? " is-active" : ""}`}>
      <button
        type="button"
        className="zp-nav-item"
        onClick={onClick}
        title={collapsed ? label : undefined}
        aria-current={active ? "page" : undefined}
        data-testid={props.testId}
      >
        <Icon name={icon} />
        {!collapsed && <span className="zp-nav-label">{label}</span>}
        {!collapsed && count !== undefined && count > 0 ? (
          <span className="zp-count">{count}</span>
        ) : !collapsed && hint ? (
          <kbd className="zp-hint">{hint}</kbd>
        ) : null}
        {collapsed && count !== undefined && count > 0 ? <span className="zp-dot-badge" /> : null}
      </button>
      {!collapsed && onToggle ? (
        <button
          type="button"
          className="zp-nav-caret"
          aria-label={label}
          aria-expanded={expanded}
          onClick={onToggle}
        >
          <Icon name={expanded ? "down" : "right"} size={12} />
        </button>
      ) : null}
    </div>
  );
}

export function Sidebar() {
  const engine = useEngine();
  const { t } = useI18n();
  const app = useApp();
  const nav = useNav();
  const { activeSpaceId, spaces, refresh, identity } = app;
  const [collapsed, setCollapsed] = useState(() => readKey(KEYS.sidebarCollapsed) === "1");
  const [projectsOpen, toggleProjects] = useStoredFlag(KEYS.sbProjects, true);
  const [lensOpen, toggleLens] = useStoredFlag(KEYS.sbLens, false);
  const [registryOpen, toggleRegistry] = useStoredFlag(KEYS.sbRegistry, true);
  const [factsOpen, toggleFacts] = useStoredFlag(KEYS.sbRegSubject, false);
  const [thinkingOpen, toggleThinking] = useStoredFlag(KEYS.sbRegKnowing, false);
  const [expandedProject, setExpandedProject] = useState<string | null>(null);
  const [showAllProjects, setShowAllProjects] = useState(false);
  const [spaceMenu, setSpaceMenu] = useState(false);
  const [userMenu, setUserMenu] = useState(false);
  const spaceRef = useDismiss(spaceMenu, () => setSpaceMenu(false));
  const userRef = useDismiss(userMenu, () => setUserMenu(false));
  const [captured, setCaptured] = useState(0);
  const [lensVersion, setLensVersion] = useState(0);
  const sigil = useSpaceSigil(activeSpaceId);
  useSigils();

  useEffect(() => on(EVENTS.captured, () => setCaptured((n) => n + 1)), []);
  useEffect(() => on(EVENTS.lenses, () => setLensVersion((n) => n + 1)), []);

  const endeavors = useEngineData(
    activeSpaceId ? () => engine.reasoningEndeavors(activeSpaceId) : null,
    [activeSpaceId, refresh, captured],
  );
  const graph = useEngineData(
    activeSpaceId && registryOpen ? () => engine.getGraphData(activeSpaceId) : null,
    [activeSpaceId, refresh, captured, registryOpen],
  );
  const inboxCount = useInbox().count;
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const lenses = useMemo(() => readLenses(activeSpaceId), [activeSpaceId, lensVersion]);

  const projects: Endeavor[] = (endeavors.data?.endeavors ?? []).filter(
    (e) => e && e.type === "project",
  );
  const shownProjects = showAllProjects ? projects : projects.slice(0, 8);
  const facts = useMemo(() => registryGroups(graph.data, "subject"), [graph.data]);
  const thinking = useMemo(() => registryGroups(graph.data, "knowing"), [graph.data]);

  // Inventory highlight when the counter grows.
  const [flash, setFlash] = useState(false);
  const lastInventory = useRef(app.inventory);
  useEffect(() => {
    const grew = app.inventory > lastInventory.current && lastInventory.current > 0;
    lastInventory.current = app.inventory;
    if (!grew) return;
    setFlash(true);
    const timer = setTimeout(() => setFlash(false), 600);
    return () => clearTimeout(timer);
  }, [app.inventory]);

  // With no space at all, the New Space dialog opens and stays.
  useEffect(() => {
    if (app.phase === "running" && spaces.length === 0 && app.dialog !== "newSpace") {
      app.openDialog("newSpace");
    }
  }, [app, spaces.length]);

  const path = nav.pathname;
  const query = new URLSearchParams(nav.route.split("?")[1] ?? "");
  const go = nav.go;
  const toggleCollapsed = () =>
    setCollapsed((was) => {
      writeKey(KEYS.sidebarCollapsed, was ? "0" : "1");
      return !was;
    });
  const active = activeSpaceId ? splitSpaceId(activeSpaceId) : null;
  const userName = identity?.user_name?.trim() || "";

  return (
    <aside className={`zp-sidebar${collapsed ? " is-collapsed" : ""}`} data-testid="sidebar">
      <div className="zp-sb-top">
        <button
          type="button"
          className="zp-icon-btn"
          onClick={toggleCollapsed}
          aria-label={collapsed ? t("sb.expand") : t("sb.collapse")}
          title={collapsed ? t("sb.expand") : t("sb.collapse")}
        >
          <Icon name="sidebar" />
        </button>
        {!collapsed && <span className="zp-wordmark">ZEPHOL</span>}
      </div>
      <div className="zp-sb-actions">
        <button
          type="button"
          className="zp-sb-action"
          onClick={() => app.openDialog("search")}
          title={collapsed ? t("sb.search") : undefined}
        >
          <Icon name="search" />
          {!collapsed && <span>{t("sb.search")}</span>}
        </button>
        <button
          type="button"
          className="zp-sb-action is-accent"
          onClick={() => app.openDialog("capture")}
          title={collapsed ? t("sb.capture") : undefined}
        >
          <Icon name="thoughts" />
          {!collapsed && <span>{t("sb.capture")}</span>}
        </button>
      </div>

      <nav className="zp-sb-scroll" aria-label={t("sb.views")}>
        <div className="zp-sb-section">
          {!collapsed && <div className="zp-sb-heading">{t("sb.views")}</div>}
          <NavItem
            icon="today"
            label={t("route.today")}
            hint="D"
            active={path === "/today"}
            collapsed={collapsed}
            onClick={() => go("/today")}
            testId="nav-today"
          />
          <NavItem
            icon="calendar"
            label={t("route.calendar")}
            active={path === "/calendar"}
            collapsed={collapsed}
            onClick={() => go("/calendar")}
          />
          <NavItem
            icon="inbox"
            label={t("route.inbox")}
            hint="I"
            count={inboxCount}
            active={path === "/inbox"}
            collapsed={collapsed}
            onClick={() => go("/inbox")}
            testId="nav-inbox"
          />
          <NavItem
            icon="thoughts"
            label={t("route.thoughts")}
            hint="T"
            active={path === "/thoughts"}
            collapsed={collapsed}
            onClick={() => go("/thoughts")}
          />
          <NavItem
            icon="lens"
            label={t("route.lens")}
            hint="L"
            active={path === "/lens" && !query.get("id")}
            collapsed={collapsed}
            onClick={() => go("/lens")}
            expanded={lensOpen}
            onToggle={toggleLens}
          />
          {!collapsed && lensOpen && (
            <div className="zp-sb-sub">
              {lenses.map((lens) => (
                <button
                  type="button"
                  key={lens.id}
                  className={`zp-sub-item${path === "/lens" && query.get("id") === lens.id ? " is-active" : ""}`}
                  onClick={() => go(`/lens?id=${encodeURIComponent(lens.id)}`)}
                >
                  <span className="zp-sub-mark">◌</span>
                  <span className="zp-ellipsis">{lensName(lens, t)}</span>
                </button>
              ))}
              <button
                type="button"
                className="zp-sub-item is-dim"
                onClick={() => app.openDialog("newLens")}
              >
                <span className="zp-sub-mark">+</span>
                {t("sb.newLens")}
              </button>
            </div>
          )}
          <NavItem
            icon="map"
            label={t("route.map")}
            hint="G"
            active={path === "/map"}
            collapsed={collapsed}
            onClick={() => go("/map")}
            testId="nav-map"
          />
          <NavItem
            icon="registry"
            label={t("route.registry")}
            hint="R"
            active={path === "/registry"}
            collapsed={collapsed}
            onClick={() => go("/registry")}
            expanded={registryOpen}
            onToggle={toggleRegistry}
          />
          {!collapsed && registryOpen && (
            <div className="zp-sb-sub">
              {(
                [
                  ["subject", t("sb.facts"), facts, factsOpen, toggleFacts],
                  ["knowing", t("sb.thinking"), thinking, thinkingOpen, toggleThinking],
                ] as const
              ).map(([layer, label, groups, open, toggle]) => (
                <div key={layer}>
                  <button type="button" className="zp-sub-item is-group" onClick={toggle}>
                    <Icon name={open ? "down" : "right"} size={12} />
                    <span>{label}</span>
                    <span className="zp-sub-count">
                      {groups.reduce((n, g) => n + g.total, 0) || ""}
                    </span>
                  </button>
                  {open &&
                    groups.map((group) => (
                      <div key={group.type} className="zp-sb-group">
                        <div className="zp-sb-group-head">
                          <span style={{ color: group.color }}>{group.sigil}</span> {group.label}
                        </div>
                        {group.entities.map((e) => (
                          <button
                            type="button"
                            key={e.id}
                            className="zp-sub-item is-leaf"
                            onClick={() =>
                              go(`/entity?id=${encodeURIComponent(e.id)}&from=registry`)
                            }
                          >
                            <span className="zp-ellipsis">{e.label || e.id}</span>
                          </button>
                        ))}
                        {group.total > group.entities.length && (
                          <button
                            type="button"
                            className="zp-sub-item is-leaf is-dim"
                            onClick={() => go(`/registry?layer=${layer}`)}
                          >
                            {"+"}
                            {group.total - group.entities.length}
                            {t("sb.more")}
                          </button>
                        )}
                      </div>
                    ))}
                </div>
              ))}
            </div>
          )}
        </div>

        <div className="zp-sb-section">
          {!collapsed && (
            <button type="button" className="zp-sb-heading is-button" onClick={toggleProjects}>
              <span>{t("sb.projects")}</span>
              <Icon name={projectsOpen ? "down" : "right"} size={12} />
            </button>
          )}
          {(projectsOpen || collapsed) &&
            shownProjects.map((p) => (
              <div key={p.id}>
                <NavItem
                  icon="project"
                  label={p.label}
                  active={path === "/project" && query.get("id") === p.id}
                  collapsed={collapsed}
                  onClick={() => go(`/project?id=${encodeURIComponent(p.id)}`)}
                  expanded={expandedProject === p.id}
                  onToggle={
                    p.parts && p.parts.length > 0
                      ? () => setExpandedProject((x) => (x === p.id ? null : p.id))
                      : undefined
                  }
                />
                {!collapsed && expandedProject === p.id && (
                  <div className="zp-sb-sub">
                    {(p.parts ?? []).map((part) => (
                      <button
                        type="button"
                        key={part.id}
                        className="zp-sub-item is-leaf"
                        onClick={() => go(`/entity?id=${encodeURIComponent(part.id)}&from=project`)}
                      >
                        <span className="zp-sub-mark">{part.done ? "✓" : "○"}</span>
                        <span className="zp-ellipsis">{part.label}</span>
                      </button>
                    ))}
                  </div>
                )}
              </div>
            ))}
          {!collapsed && projectsOpen && projects.length > 8 && !showAllProjects && (
            <button
              type="button"
              className="zp-sub-item is-dim"
              onClick={() => setShowAllProjects(true)}
            >
              {"··· "}
              {projects.length - 8}
              {t("sb.more")}
            </button>
          )}
          {!collapsed && projectsOpen && projects.length === 0 && (
            <button
              type="button"
              className="zp-sub-item is-dim"
              onClick={() => app.openDialog("newProject")}
            >
              {"+"}
              {t("sb.newProject")}
            </button>
          )}
        </div>
      </nav>

      <div className="zp-sb-space" ref={spaceRef}>
        {!collapsed && <div className="zp-sb-heading">{t("sb.space")}</div>}
        <button
          type="button"
          className="zp-space-card"
          onClick={() => setSpaceMenu((v) => !v)}
          aria-expanded={spaceMenu}
          title={collapsed ? (activeSpaceId ?? t("header.noSpace")) : t("sb.switchSpace")}
          data-testid="space-card"
        >
          <span className="zp-sigil">{sigil}</span>
          {!collapsed && (
            <span className="zp-space-text">
              <span className="zp-space-name">
                {active
                  ? active.isMind
                    ? t("header.yourMind")
                    : active.name
                  : t("header.noSpace")}
              </span>
              {active?.owner ? <span className="zp-space-owner">{active.owner}</span> : null}
            </span>
          )}
          {!collapsed && (
            <span className={`zp-assets${flash ? " is-flash" : ""}`} title={t("sb.assets")}>
              {app.inventory}
              <small>{t("sb.assets")}</small>
            </span>
          )}
        </button>
        {spaceMenu && (
          <div className="zp-menu zp-space-menu" role="menu">
            {spaces.map((s) => {
              const parts = splitSpaceId(s.space_id);
              return (
                <button
                  type="button"
                  role="menuitem"
                  key={s.space_id}
                  className={`zp-menu-item${s.space_id === activeSpaceId ? " is-active" : ""}`}
                  onClick={() => {
                    setSpaceMenu(false);
                    if (s.space_id !== activeSpaceId) void app.switchSpace(s.space_id);
                  }}
                >
                  <span className="zp-sigil is-small">{sigilOf(s.space_id)}</span>
                  <span className="zp-ellipsis">
                    {parts.isMind ? t("header.yourMind") : parts.name}
                  </span>
                  <SharedBadge spaceId={s.space_id} />
                  <span className="zp-menu-meta">{parts.owner}</span>
                  {s.space_id === activeSpaceId ? <Icon name="check" size={14} /> : null}
                </button>
              );
            })}
            {spaces.length === 0 && <div className="zp-menu-empty">{t("sb.noSpaces")}</div>}
            <div className="zp-menu-sep" />
            <button
              type="button"
              role="menuitem"
              className="zp-menu-item"
              onClick={() => {
                setSpaceMenu(false);
                app.openDialog("newSpace");
              }}
            >
              <Icon name="plus" size={14} />
              {t("sb.newSpace")}
            </button>
          </div>
        )}
      </div>

      <div className="zp-sb-user" ref={userRef}>
        <button
          type="button"
          className="zp-user"
          onClick={() => setUserMenu((v) => !v)}
          aria-expanded={userMenu}
          data-testid="user-menu"
        >
          <span className="zp-avatar">{initialOf(userName)}</span>
          {!collapsed && <span className="zp-ellipsis">{userName || t("sb.you")}</span>}
          {!collapsed && <Icon name="gear" size={14} />}
        </button>
        {userMenu && (
          <div className="zp-menu zp-user-menu" role="menu">
            <button
              type="button"
              role="menuitem"
              className="zp-menu-item"
              onClick={() => {
                setUserMenu(false);
                go("/settings/profile");
              }}
            >
              <Icon name="gear" size={14} />
              {t("route.settings")}
            </button>
            <button
              type="button"
              role="menuitem"
              className="zp-menu-item"
              onClick={() => {
                setUserMenu(false);
                go("/settings/space");
              }}
            >
              <Icon name="user" size={14} />
              {t("sb.invite")}
            </button>
          </div>
        )}
      </div>
    </aside>
  );
}
