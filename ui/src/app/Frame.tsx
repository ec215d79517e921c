// The running interface: sidebar, tab bar, header, the current screen, dialogs, toasts.
import { KeysDialog } from "./dialogs/KeysDialog";
import { useEffect } from "react";
import { useI18n } from "../i18n/i18n";
import { Placeholder } from "../views/Placeholder";
import { Settings } from "../views/setup/Settings";
import { OpenedFilesDialog } from "../views/sharing/OpenedFilesDialog";
import { PacksDialog } from "../views/sharing/PacksDialog";
import { ThisSpacePage } from "../views/sharing/ThisSpacePage";
import { ConnectDialog } from "../views/setup/ConnectDialog";
import { SetupForm } from "../views/setup/SetupForm";
import { EntityPage } from "../views/entity/EntityPage";
import { ThoughtPage } from "../views/entity/thought/ThoughtPage";
import { CalendarPage } from "../views/daily/CalendarPage";
import { InboxPage } from "../views/daily/InboxPage";
import { NewLensDialog } from "../views/daily/LensEditor";
import { LensPage } from "../views/daily/LensPage";
import { ThoughtsPage } from "../views/daily/ThoughtsPage";
import { TodayPage } from "../views/daily/TodayPage";
import { MapScreen } from "../views/explore/MapScreen";
import { ProjectsScreen } from "../views/explore/ProjectsScreen";
import { RegistryScreen } from "../views/explore/RegistryScreen";
import { useApp } from "./AppContext";
import { useNav } from "./NavContext";
import { Header, TabBar } from "./Header";
import { Sidebar } from "./Sidebar";
import { Toasts } from "./Toasts";
import { InboxProvider } from "./inbox/InboxProvider";
import { shortcutFor } from "./keyboard";
import { resolvePath, splitRoute, titleKey } from "./routes";
import { CaptureDialog } from "./dialogs/capture/CaptureDialog";
import { ComingDialog } from "./dialogs/ComingDialog";
import { LanguageDialog } from "./dialogs/LanguageDialog";
import { NewSpaceDialog } from "./dialogs/NewSpaceDialog";
import { NewProjectDialog } from "./dialogs/NewProjectDialog";
import { SearchPalette } from "./dialogs/SearchPalette";
import { PathDialogHost } from "./dialogs/fileDialog";

function Screen() {
  const { t } = useI18n();
  const nav = useNav();
  const { path, query } = splitRoute(nav.route);
  const r = resolvePath(path);
  if (r.kind !== "screen") return null;
  if (r.screen === "settings")
    return <Settings section={r.section ?? "profile"} pages={{ space: <ThisSpacePage /> }} />;
  if (r.screen === "entity") {
    const id = query.get("id") ?? "";
    return <EntityPage key={id} id={id} />;
  }
  if (r.screen === "think") return <ThoughtPage id={query.get("id")} />;
  if (r.screen === "today") return <TodayPage />;
  if (r.screen === "inbox") return <InboxPage />;
  if (r.screen === "calendar") return <CalendarPage />;
  if (r.screen === "thoughts") return <ThoughtsPage />;
  if (r.screen === "lens") return <LensPage id={query.get("id")} />;
  if (r.screen === "map") return <MapScreen />;
  if (r.screen === "registry") return <RegistryScreen />;
  if (r.screen === "project")
    return <ProjectsScreen entityPage={(id) => <EntityPage key={id} id={id} />} />;
  return <Placeholder key={path} screen={r.screen} title={t(titleKey(r.screen))} />;
}

function Dialogs() {
  const { dialog, capture, captureSeq } = useApp();
  switch (dialog) {
    case null:
      return null;
    case "search":
      return <SearchPalette />;
    case "newSpace":
      return <NewSpaceDialog />;
    case "language":
      return <LanguageDialog />;
    case "connect":
    case "connectFirst":
      return <ConnectDialog key={dialog} firstRun={dialog === "connectFirst"} />;
    case "setup":
      return <SetupForm />;
    case "newProject":
      return <NewProjectDialog />;
    case "newLens":
      return <NewLensDialog />;
    case "capture":
      return <CaptureDialog key={captureSeq} request={capture} />;
    case "packs":
      return <PacksDialog />;
    case "keys":
      return <KeysDialog />;
    default:
      return <ComingDialog id={dialog} />;
  }
}

export function Frame() {
  const app = useApp();
  const nav = useNav();
  const { pathname, go } = nav;
  const { dialog, openDialog } = app;
  const settings = resolvePath(pathname).kind === "screen" && pathname.startsWith("/settings/");

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.repeat) return;
      const action = shortcutFor(e, pathname);
      if (!action) return;
      if (action.kind !== "search" && dialog) return;
      e.preventDefault();
      if (action.kind === "search") openDialog("search");
      else if (action.kind === "go") go(action.to);
      else if (action.kind === "capture") openDialog("capture");
      else if (action.kind === "keys") openDialog("keys");
      else openDialog("newProject");
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [pathname, go, dialog, openDialog]);

  return (
    <InboxProvider>
      <div className="zp-app" data-testid="app">
        {!settings && <Sidebar />}
        <div className="zp-main">
          <TabBar />
          <Header />
          <main className="zp-view" id="zp-view">
            <Screen />
          </main>
        </div>
        <Dialogs />
        <OpenedFilesDialog />
        <PathDialogHost />
        <Toasts />
      </div>
    </InboxProvider>
  );
}
