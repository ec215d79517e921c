import { CAPTURE_TEXTS } from "./texts/capture";
import { DAILY_TEXTS } from "./texts/daily";
import { EXPLORE_TEXTS } from "./texts/explore";
import { ENTITY_TEXTS } from "./texts/entity";
import { SHARING_TEXTS } from "./texts/sharing";
import { SETUP_TEXTS } from "./texts/setup";
import { THOUGHTS_TEXTS } from "./texts/thoughts";
import { TYPE_TEXTS } from "./texts/types";

// The interface's texts in English and Korean. A missing Korean text falls back to the
// English one; an unknown key shows the key itself (see translate.ts).

export interface Entry {
  en: string;
  ko?: string;
}

const FRAME_TEXTS: Record<string, Entry> = {
  // Frame: routes and navigation
  "route.today": { en: "Today", ko: "오늘" },
  "route.inbox": { en: "Inbox", ko: "인박스" },
  "route.calendar": { en: "Calendar", ko: "캘린더" },
  "route.thoughts": { en: "Thoughts", ko: "생각" },
  "route.lens": { en: "Lens", ko: "렌즈" },
  "route.map": { en: "Map", ko: "맵" },
  "route.project": { en: "Project", ko: "프로젝트" },
  "route.registry": { en: "Registry", ko: "레지스트리" },
  "route.entity": { en: "Entity", ko: "엔티티" },
  "route.think": { en: "Thought", ko: "생각" },
  "route.settings": { en: "Settings", ko: "설정" },
  "route.thinking": { en: "Thinking", ko: "생각" },
  "route.search": { en: "Search", ko: "검색" },

  "nav.back": { en: "Back", ko: "뒤로" },
  "nav.forward": { en: "Forward", ko: "앞으로" },
  "nav.recent": { en: "Recent", ko: "최근" },
  "nav.recent.empty": { en: "Nothing visited yet", ko: "아직 방문한 곳이 없어요" },
  "tabs.new": { en: "New tab", ko: "새 탭" },
  "tabs.close": { en: "Close tab", ko: "탭 닫기" },

  // Start-up and engine-down
  "splash.connecting": { en: "Connecting to engine", ko: "엔진에 연결하는 중" },
  "splash.loading": { en: "Loading your memory", ko: "기억을 불러오는 중" },
  "splash.setup": { en: "Setting up your first Space", ko: "첫 스페이스를 준비하는 중" },
  "down.title": { en: "The memory engine didn't start", ko: "기억 엔진이 시작되지 않았어요" },
  "down.line": {
    en: "Nothing is lost — your vaults are safe on disk",
    ko: "잃은 것은 없어요 — 기억은 디스크에 안전하게 있어요",
  },
  "down.retry": { en: "Try again", ko: "다시 시도" },

  // Header
  "header.noSpace": { en: "No space selected", ko: "선택된 스페이스 없음" },
  "header.yourMind": { en: "Your mind", ko: "나의 마음" },
  "header.connect": {
    en: "Connect AI tools (Claude, Cursor, ChatGPT…)",
    ko: "AI 도구 연결 (Claude, Cursor, ChatGPT…)",
  },
  "header.connect.short": { en: "Connect AI", ko: "AI 연결" },
  "header.packs": {
    en: "Export / open a .zepholpack — your mind in one file",
    ko: ".zepholpack 내보내기 / 열기 — 파일 하나에 담긴 나의 마음",
  },
  "header.packs.short": { en: "Packs", ko: "팩" },
  "header.preview": { en: "preview", ko: "미리보기" },
  "header.preview.tip": {
    en: "Running in a browser without the desktop shell — showing sample memory",
    ko: "데스크톱 셸 없이 브라우저에서 실행 중 — 예시 기억을 보여줘요",
  },
  "header.commits": { en: "{n} commits", ko: "커밋 {n}개" },
  "header.breadcrumb": { en: "Breadcrumb", ko: "현재 위치" },
  "header.sigil": { en: "Choose a sigil for this Space", ko: "이 스페이스의 기호 고르기" },

  // Sidebar
  "sb.collapse": { en: "Collapse sidebar", ko: "사이드바 접기" },
  "sb.expand": { en: "Expand sidebar", ko: "사이드바 펼치기" },
  "sb.search": { en: "Search · ⌘K", ko: "검색 · ⌘K" },
  "sb.capture": { en: "Capture a thought · C", ko: "생각 담기 · C" },
  "sb.views": { en: "Views", ko: "보기" },
  "sb.projects": { en: "Projects", ko: "프로젝트" },
  "sb.space": { en: "Space", ko: "스페이스" },
  "sb.newLens": { en: "New lens", ko: "새 렌즈" },
  "sb.newProject": { en: " New project", ko: " 새 프로젝트" },
  "sb.more": { en: " more", ko: "개 더" },
  "sb.facts": { en: "Facts", ko: "사실" },
  "sb.thinking": { en: "Thinking", ko: "생각" },
  "sb.newSpace": { en: "New Space", ko: "새 스페이스" },
  "sb.switchSpace": { en: "Switch space", ko: "스페이스 전환" },
  "sb.assets": { en: "assets", ko: "자산" },
  "sb.you": { en: "You", ko: "나" },
  "sb.invite": { en: "Invite", ko: "초대" },
  "sb.noSpaces": { en: "No spaces yet", ko: "아직 스페이스가 없어요" },

  // Shared blocks
  "err.line": {
    en: "Your memory is safe on disk — only the view failed to load.",
    ko: "기억은 디스크에 안전해요 — 화면만 불러오지 못했어요.",
  },
  "err.retry": { en: "Try again", ko: "다시 시도" },
  "err.detail": { en: "Technical detail ", ko: "기술 정보 " },
  "toast.crystallized": { en: "Crystallized", ko: "결정화됨" },
  "common.cancel": { en: "Cancel", ko: "취소" },
  "common.ok": { en: "OK", ko: "확인" },
  "common.close": { en: "Close", ko: "닫기" },
  "common.loading": { en: "Loading…", ko: "불러오는 중…" },
  "common.showMore": { en: "show more", ko: "더 보기" },
  "common.showLess": { en: "show less", ko: "접기" },

  // Path dialog (browser mode stands in for the native file dialog)
  "path.open": { en: "Open a file", ko: "파일 열기" },
  "path.save": { en: "Save as", ko: "다른 이름으로 저장" },
  "path.hint": {
    en: "Type the full path of the file on this computer.",
    ko: "이 컴퓨터에 있는 파일의 전체 경로를 입력하세요.",
  },
  "path.label": { en: "Path", ko: "경로" },
  "path.choose": { en: "Choose", ko: "선택" },

  // Placeholder screens
  "soon.eyebrow": { en: "Coming together", ko: "준비 중" },
  "soon.today": {
    en: "What to move next, a one-line briefing, tensions, projects and recent activity.",
    ko: "다음에 움직일 일, 한 줄 브리핑, 긴장, 프로젝트와 최근 활동.",
  },
  "soon.inbox": {
    en: "Memories your AI tools proposed, waiting for your decision.",
    ko: "AI 도구가 제안한 기억이 당신의 결정을 기다려요.",
  },
  "soon.calendar": {
    en: "Dated thoughts on a month grid.",
    ko: "날짜가 있는 생각을 달력 위에 보여줘요.",
  },
  "soon.thoughts": {
    en: "Every captured thought, grouped by type.",
    ko: "담아둔 모든 생각을 유형별로 모아 보여줘요.",
  },
  "soon.lens": {
    en: "Saved views — see only the slice you care about.",
    ko: "저장된 보기 — 관심 있는 부분만 보여줘요.",
  },
  "soon.map": {
    en: "Your facts as a living graph, and your thinking as a tree.",
    ko: "사실은 살아있는 그래프로, 생각은 나무로 보여줘요.",
  },
  "soon.project": {
    en: "Each project as its own space of thinking: goals, plan and updates.",
    ko: "프로젝트마다 목표, 계획, 업데이트가 있는 생각의 공간.",
  },
  "soon.registry": {
    en: "Every entity in this Space, grouped by type.",
    ko: "이 스페이스의 모든 엔티티를 유형별로 보여줘요.",
  },
  "soon.entity": {
    en: "One entity with its properties, links, thoughts and history.",
    ko: "엔티티 하나의 속성, 연결, 생각, 기록.",
  },
  "soon.think": {
    en: "One thought with its lineage and the entities it mentions.",
    ko: "생각 하나와 그 계보, 언급한 엔티티.",
  },
  "soon.settings": {
    en: "This section of Settings is on its way.",
    ko: "이 설정 항목은 곧 준비돼요.",
  },
  "soon.status": { en: "Space at a glance", ko: "스페이스 한눈에 보기" },
  "soon.commits": { en: "Commits", ko: "커밋" },
  "soon.branch": { en: "Branch", ko: "브랜치" },
  "soon.quality": { en: "Memory quality", ko: "기억 품질" },
  "soon.blockers": { en: "Active blockers", ko: "활성 블로커" },
  "soon.keys": { en: "Keyboard", ko: "키보드" },
  "keys.capture": { en: "Capture a thought", ko: "생각 담기" },
  "keys.project": { en: "New project", ko: "새 프로젝트" },
  "keys.title": { en: "Keyboard shortcuts", ko: "키보드 단축키" },
  "keys.search": { en: "Search everywhere", ko: "어디서나 검색" },
  "keys.today": { en: "Go to Today", ko: "오늘로 가기" },
  "keys.inbox": { en: "Go to the Inbox", ko: "인박스로 가기" },
  "keys.thoughts": { en: "Go to Thoughts", ko: "생각으로 가기" },
  "keys.lens": { en: "Go to Lenses", ko: "렌즈로 가기" },
  "keys.map": { en: "Go to the Map", ko: "맵으로 가기" },
  "keys.registry": { en: "Go to the Registry", ko: "레지스트리로 가기" },
  "keys.mapSearch": { en: "Search the Map's nodes", ko: "맵의 노드 검색" },
  "keys.save": { en: "Save the open dialog", ko: "열린 대화 상자 저장" },
  "keys.list": { en: "Show this list", ko: "이 목록 보기" },
  // New project dialog
  "newProject.title": { en: "New project", ko: "새 프로젝트" },
  "newProject.lede": {
    en: "A container in your mind — thoughts connect to it, and across it.",
    ko: "마음속의 그릇이에요 — 생각이 여기에, 그리고 여기를 가로질러 이어져요.",
  },
  "newProject.name": { en: "Project name", ko: "프로젝트 이름" },
  "newProject.summary": { en: "Summary", ko: "요약" },
  "newProject.summary.ph": {
    en: "Add a short summary… (optional)",
    ko: "짧은 요약을 적어 주세요… (선택)",
  },
  "newProject.status": { en: "Status", ko: "상태" },
  "newProject.target": { en: "Target", ko: "목표일" },
  "newProject.exists": {
    en: "“{name}” already exists — creating adds to it instead of making a second one.",
    ko: "“{name}”이(가) 이미 있어요 — 새로 만들지 않고 기존 항목에 더해요.",
  },
  "newProject.creating": { en: "Creating…", ko: "만드는 중…" },
  "newProject.create": { en: "Create project", ko: "프로젝트 만들기" },
  "newProject.update": { en: "Add to the existing one", ko: "기존 항목에 더하기" },
  // A project's status badge (edit/projectStatus.ts), the same on Today and in Projects.
  "project.status.proposal": { en: "proposal", ko: "제안" },
  "project.status.active": { en: "active", ko: "진행 중" },
  "project.status.paused": { en: "paused", ko: "보류" },
  "project.status.shipped": { en: "shipped", ko: "완료" },
  "project.status.archived": { en: "archived", ko: "보관" },
};

// Each screen group keeps its texts in its own file under texts/.
export const DICT: Record<string, Entry> = {
  ...FRAME_TEXTS,
  ...ENTITY_TEXTS,
  ...CAPTURE_TEXTS,
  ...THOUGHTS_TEXTS,
  ...DAILY_TEXTS,
  ...EXPLORE_TEXTS,
  ...SETUP_TEXTS,
  ...SHARING_TEXTS,
  ...TYPE_TEXTS,
};
