import { CAPTURE_TEXTS } from "./texts/capture";
import { DAILY_TEXTS } from "./texts/daily";
import { EXPLORE_TEXTS } from "./texts/explore";
import { ENTITY_TEXTS } from "./texts/entity";
import { THOUGHTS_TEXTS } from "./texts/thoughts";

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

  // Settings frame and pages
  "lang.label": { en: "Language", ko: "언어" },
  "lang.title": { en: "Choose your language", ko: "언어를 선택하세요" },
  "lang.subtitle": {
    en: "You can change this anytime in Settings.",
    ko: "나중에 설정에서 언제든 바꿀 수 있어요.",
  },
  "lang.continue": { en: "Continue", ko: "계속" },
  "onb.eyebrow": { en: "Set up your memory", ko: "기억 설정하기" },
  "onb.desc": {
    en: "Tell me a few things and I'll seed your foundational memory. Each answer becomes a real node in the graph. (You can change anything later.)",
    ko: "몇 가지만 알려주면 기초 기억을 채워둘게요. 각 답은 그래프의 실제 노드가 됩니다. (나중에 언제든 바꿀 수 있어요.)",
  },
  "onb.name": { en: "Name", ko: "이름" },
  "onb.name.hint": {
    en: "You — the identity node marked as self",
    ko: "당신 — self로 표시되는 정체성 노드",
  },
  "onb.name.ph": { en: "e.g. Jordan Lee", ko: "예: 김지우" },
  "onb.role": { en: "One-line intro / role", ko: "한 줄 소개 / 역할" },
  "onb.role.ph": {
    en: "e.g. Product lead at Northwind, building tools for field teams",
    ko: "예: Northwind 제품 리드, 현장 팀을 위한 도구를 만듭니다",
  },
  "onb.projects": { en: "What you're working on", ko: "지금 작업 중인 것" },
  "onb.projects.hint": {
    en: "One project per line — each becomes a project node",
    ko: "프로젝트를 한 줄에 하나씩 — 각각 project 노드가 됩니다",
  },
  "onb.people": { en: "Key people (optional)", ko: "핵심 사람 (선택)" },
  "onb.people.hint": {
    en: "People you work with — separate by comma or newline",
    ko: "함께 일하는 사람들 — 쉼표나 줄바꿈으로 구분",
  },
  "onb.people.ph": { en: "e.g. Sam Park, Alex Kim", ko: "예: 박서준, 이하은" },
  "onb.later": { en: "Later", ko: "나중에" },
  "onb.busy": { en: "Etching into memory…", ko: "기억에 새기는 중…" },
  "onb.etch": { en: "Etch {n}", ko: "{n}개 새기기" },
  "onb.fill": { en: "Fill in to begin", ko: "채워주세요" },
  "sec.profile": { en: "Profile", ko: "프로필" },
  "sec.account": { en: "Account", ko: "계정" },
  "sec.preferences": { en: "Preferences", ko: "환경설정" },
  "settings.title": { en: "Settings", ko: "설정" },
  "settings.back": { en: "Back to app", ko: "앱으로 돌아가기" },
  "settings.grp.personal": { en: "Personal", ko: "개인" },
  "settings.grp.workspace": { en: "Workspace", ko: "작업공간" },
  "settings.schema": { en: "Schema", ko: "스키마" },
  "settings.space": { en: "This Space", ko: "이 스페이스" },
  "settings.connect": { en: "Connect", ko: "연결" },
  "settings.packs": { en: "Packs", ko: "팩" },
  "settings.theme": { en: "Theme", ko: "테마" },
  "settings.theme.light": { en: "Light theme", ko: "밝은 테마" },
  "settings.theme.dark": { en: "Dark theme", ko: "어두운 테마" },
  "profile.subtitle": {
    en: "You, as a node in your own graph. Edits commit straight to your memory.",
    ko: "그래프 속의 '나' 노드예요. 수정하면 바로 기억에 커밋됩니다.",
  },
  "profile.you": { en: "you", ko: "나" },
  "profile.props": { en: "Properties", ko: "속성" },
  "profile.addProp": { en: "Add property", ko: "속성 추가" },
  "profile.propsEmpty": {
    en: "No properties yet — add your role, location, anything that describes you.",
    ko: "아직 속성이 없어요 — 역할·위치 등 당신을 설명하는 무엇이든 추가하세요.",
  },
  "profile.links": { en: "Links", ko: "연결" },
  "profile.addLink": { en: "Add link", ko: "연결 추가" },
  "profile.linksEmpty": { en: "No links yet.", ko: "아직 연결이 없어요." },
  "profile.create.title": { en: "Set up your profile", ko: "프로필 만들기" },
  "profile.create.desc": {
    en: "Create your identity node — the “you” at the center of your graph.",
    ko: "정체성 노드를 만들어요 — 그래프 중심에 있는 '나'.",
  },
  "profile.create.cta": { en: "Create profile", ko: "프로필 만들기" },
  "profile.create.busy": { en: "Creating…", ko: "만드는 중…" },
  "profile.name.ph": { en: "Your name", ko: "이름" },
};

// Each screen group keeps its texts in its own file under texts/.
export const DICT: Record<string, Entry> = {
  ...FRAME_TEXTS,
  ...ENTITY_TEXTS,
  ...CAPTURE_TEXTS,
  ...THOUGHTS_TEXTS,
  ...DAILY_TEXTS,
  ...EXPLORE_TEXTS,
};
