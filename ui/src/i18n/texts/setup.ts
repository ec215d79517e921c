// Texts of the settings, onboarding and connect screens, English and Korean.
import type { Entry } from "../dict";

export const SETUP_TEXTS: Record<string, Entry> = {
  // Connect AI tools
  "connect.title": { en: "Bring your tools into ZEPHOL", ko: "쓰는 도구를 ZEPHOL에 연결하세요" },
  "connect.title.first": {
    en: "Open your history to your AI tools",
    ko: "AI 도구가 당신의 기록을 읽을 수 있게 하세요",
  },
  "connect.eyebrow": { en: "Connect AI tools", ko: "AI 도구 연결" },
  "connect.eyebrow.first": { en: "Welcome to your history", ko: "당신의 기록에 오신 걸 환영해요" },
  "connect.lede.a": {
    en: "One click adds ZEPHOL to the tool's MCP config. After connecting, ",
    ko: "한 번 누르면 도구의 MCP 설정에 ZEPHOL이 추가돼요. 연결한 뒤 ",
  },
  "connect.lede.restart": { en: "restart that tool", ko: "그 도구를 다시 시작해야" },
  "connect.lede.b": {
    en: " for it to read your history.",
    ko: " 기록을 읽을 수 있어요.",
  },
  "connect.failed": {
    en: "Couldn't write the connection config",
    ko: "연결 설정을 쓰지 못했어요",
  },
  "connect.failed.line": {
    en: "Only the link between the app and the AI tool failed — your memory is safe",
    ko: "앱과 AI 도구 사이의 연결만 실패했어요 — 기억은 안전해요",
  },
  "connect.retry": { en: "Try again", ko: "다시 시도" },
  "connect.looking": { en: "Looking for AI tools", ko: "AI 도구를 찾는 중" },
  "connect.found": { en: "Found on this computer", ko: "이 컴퓨터에서 찾았어요" },
  "connect.none": {
    en: "No AI tools found on this computer.",
    ko: "이 컴퓨터에서 AI 도구를 찾지 못했어요.",
  },
  "connect.none.line": {
    en: "Install one of the tools below, then come back.",
    ko: "아래 도구 중 하나를 설치한 뒤 다시 와 주세요.",
  },
  "connect.others": { en: "Other supported tools", ko: "지원하는 다른 도구" },
  "connect.foot": {
    en: "The config goes into each tool's settings file. You can disconnect anytime.",
    ko: "설정은 각 도구의 설정 파일에 들어가요. 언제든 연결을 끊을 수 있어요.",
  },
  "connect.later": { en: "Maybe later", ko: "나중에" },
  "connect.done": { en: "Done", ko: "완료" },
  "connect.cli": { en: "CLI — set up outside the app", ko: "CLI — 앱 밖에서 설정해요" },
  "connect.stale": {
    en: "Stale config — points to a zephol binary that's gone",
    ko: "오래된 설정 — 더 이상 없는 zephol 실행 파일을 가리켜요",
  },
  "connect.terminal": { en: "Set up in your terminal", ko: "터미널에서 설정하세요" },
  "connect.written": {
    en: "Config written — please restart {tool}",
    ko: "설정을 썼어요 — {tool}을(를) 다시 시작해 주세요",
  },
  "connect.connected": { en: "Connected", ko: "연결됨" },
  "connect.terminal.line": {
    en: "Set up in your terminal — run this once:",
    ko: "터미널에서 설정하세요 — 한 번만 실행하면 돼요:",
  },
  "connect.copy": { en: "Copy", ko: "복사" },
  "connect.copied": { en: "Copied", ko: "복사했어요" },
  "connect.copy.select": {
    en: "Selected — press ⌘C to copy",
    ko: "선택했어요 — ⌘C로 복사하세요",
  },
  "connect.disconnect": { en: "Disconnect", ko: "연결 해제" },
  "connect.disconnected": {
    en: "Disconnected — restart {tool}",
    ko: "연결을 해제했어요 — {tool}을(를) 다시 시작해 주세요",
  },
  "connect.disconnect.failed": {
    en: "Could not disconnect {tool}",
    ko: "{tool} 연결을 해제하지 못했어요",
  },
  "connect.disconnect.kept": {
    en: "The entry is still in the tool's settings; remove “zephol” there by hand.",
    ko: "도구 설정에 항목이 남아 있어요. 그곳에서 “zephol”을 직접 지워 주세요.",
  },
  "connect.connect": { en: "Connect", ko: "연결" },
  "connect.reconnect": { en: "Reconnect", ko: "다시 연결" },
  "connect.tagline.claude-desktop": {
    en: "Anthropic's desktop app",
    ko: "Anthropic의 데스크톱 앱",
  },
  "connect.tagline.cursor": { en: "The AI-first code editor", ko: "AI 중심 코드 편집기" },
  "connect.tagline.claude-code": { en: "Anthropic's CLI agent", ko: "Anthropic의 CLI 에이전트" },
  "connect.tagline.vscode": { en: "With GitHub Copilot MCP", ko: "GitHub Copilot MCP와 함께" },
  "connect.tagline.windsurf": { en: "Codeium's IDE", ko: "Codeium의 IDE" },
  "connect.tagline.gemini": { en: "Google's CLI", ko: "Google의 CLI" },

  // Account
  "account.deviceKey": { en: "Device key", ko: "기기 키" },
  "account.deviceKey.tip": {
    en: "Copy — this key signs every soul you export; receivers see it as 'sealed by'",
    ko: "복사 — 이 키가 내보내는 모든 소울에 서명해요. 받는 사람은 '봉인한 이'로 봐요",
  },
  "account.deviceKey.note": {
    en: "Born on this machine, never leaves it. Every soul you export is sealed with this key — receivers verify it offline.",
    ko: "이 기기에서 만들어지고 밖으로 나가지 않아요. 내보내는 모든 소울이 이 키로 봉인되고, 받는 사람은 오프라인에서 확인해요.",
  },
  "account.aiKey": { en: "AI key", ko: "AI 키" },
  "account.aiKey.on": { en: "connected", ko: "연결됨" },
  "account.aiKey.replace": { en: "replace", ko: "바꾸기" },
  "account.aiKey.remove": { en: "remove", ko: "지우기" },
  "account.aiKey.note": {
    en: "Your own Anthropic key, stored only on this machine — powers the morning briefing on the dashboard.",
    ko: "이 기기에만 저장되는 당신의 Anthropic 키 — 대시보드의 아침 브리핑에 쓰여요.",
  },
  "account.spaces": { en: "Spaces", ko: "스페이스" },
  "account.spaces.count": { en: "{n} on this machine", ko: "이 기기에 {n}개" },
  "account.spaces.active": { en: "active: {name}", ko: "사용 중: {name}" },
  "account.version": { en: "Version", ko: "버전" },

  // Schema
  "schema.noSpace": { en: "Pick a Space first", ko: "먼저 스페이스를 고르세요" },
  "schema.title": { en: "Your type system", ko: "나의 유형 체계" },
  "schema.newType": { en: "New type", ko: "새 유형" },
  "schema.importPack": { en: "Import pack", ko: "팩 가져오기" },
  "schema.importPack.tip": {
    en: "Define this Space with a curated schema pack",
    ko: "엄선된 스키마 팩으로 이 스페이스를 정의해요",
  },
  "schema.custom": { en: "Custom", ko: "사용자 정의" },
  "schema.pick": { en: "Select a type to edit it", ko: "편집할 유형을 고르세요" },
  "schema.pick.a": { en: "Pick one from the left, or click ", ko: "왼쪽에서 하나 고르거나 " },
  "schema.pick.b": { en: " to define your own.", ko: "을(를) 눌러 직접 정의하세요." },

  // Profile
  "profile.tier.open": {
    en: "Visible on export — click to mask",
    ko: "내보낼 때 보여요 — 눌러서 가리기",
  },
  "profile.tier.masked": {
    en: "Hidden on export (masked) — click to make visible",
    ko: "내보낼 때 가려져요 — 눌러서 보이게 하기",
  },
  "profile.tier.secret": { en: "Secret — never exported", ko: "비밀 — 절대 내보내지 않아요" },
  "profile.edit": { en: "Edit", ko: "편집" },
  "profile.field.noName": { en: "Name is empty", ko: "이름이 비어 있어요" },
  "profile.field.noValue": { en: "Value is empty", ko: "값이 비어 있어요" },
  "profile.field.name": { en: "Name (e.g. role)", ko: "이름 (예: 역할)" },
  "profile.field.value": { en: "Value (single line)", ko: "값 (한 줄)" },
  "profile.field.savedAs": { en: "Saved as ZMD:", ko: "ZMD로 저장:" },
  "profile.field.add": { en: "Add", ko: "추가" },

  // Preferences
  "pref.search": { en: "Search", ko: "검색" },
  "pref.search.standard": { en: "Standard", ko: "기본" },
  "pref.search.max": { en: "Max-recall", ko: "최대 회상" },
  "pref.search.note": {
    en: "Max-recall runs {model} — deep multilingual recall across your whole vault. Switching re-indexes in the background.",
    ko: "최대 회상은 {model} 모델로 보관함 전체를 여러 언어로 깊이 찾아요. 바꾸면 백그라운드에서 다시 색인해요.",
  },
  "pref.theme": { en: "Theme", ko: "테마" },
  "pref.theme.light": { en: "Light theme", ko: "밝은 테마" },
  "pref.theme.dark": { en: "Dark theme", ko: "어두운 테마" },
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
  "onb.projects.ph": {
    en: "e.g. Atlas launch\nThesis chapter 3",
    ko: "예: 아틀라스 출시\n논문 3장",
  },
};
