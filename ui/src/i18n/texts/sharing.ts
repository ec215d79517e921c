// Texts of the sharing screens (packs, opened files, This Space, the hosted workspace),
// English and Korean.
import type { Entry } from "../dict";

export const SHARING_TEXTS: Record<string, Entry> = {
  // Packs dialog
  "packs.title": { en: "Packs", ko: "팩" },
  "packs.line": {
    en: "Your mind in one file. Own it, carry it, hand it to anyone.",
    ko: "당신의 마음을 한 파일에. 소유하고, 들고 다니고, 누구에게나 건네세요.",
  },
  "packs.export": { en: "Export {space} → .zepholpack", ko: "{space} 내보내기 → .zepholpack" },
  "packs.export.none": { en: "Export this Space", ko: "이 스페이스 내보내기" },
  "packs.exporting": { en: "Crystallizing your mind…", ko: "마음을 결정으로 만드는 중…" },
  "packs.stats": {
    en: "{entities} thoughts · {edges} connections · {size}",
    ko: "생각 {entities}개 · 연결 {edges}개 · {size}",
  },
  "packs.showInFolder": { en: "Show in folder", ko: "폴더에서 보기" },
  "packs.exportAgain": { en: "Export again", ko: "다시 내보내기" },
  "packs.onDisk": { en: "Packs on disk", ko: "디스크의 팩" },
  "packs.import": { en: "+ Import pack…", ko: "+ 팩 가져오기…" },
  "packs.empty": {
    en: "No packs yet. Export this Space, or drop a {ext} someone handed you into the packs folder.",
    ko: "아직 팩이 없어요. 이 스페이스를 내보내거나, 누군가 건넨 {ext} 파일을 팩 폴더에 넣어 보세요.",
  },
  "packs.row": { en: "{entities} thoughts · {size}", ko: "생각 {entities}개 · {size}" },
  "packs.open": { en: "Open as Space", ko: "스페이스로 열기" },
  "packs.open.tip": {
    en: "Open as a live Space — editable and readable by your connected AI (you land inside it)",
    ko: "살아 있는 스페이스로 열기 — 편집할 수 있고 연결된 AI가 읽을 수 있어요 (바로 그 안으로 들어가요)",
  },
  "packs.overlay": { en: "Overlay", ko: "겹쳐 보기" },
  "packs.overlaid": { en: "Overlaid", ko: "겹쳐짐" },
  "packs.overlay.tip": {
    en: "Lay its graph over the current Map to compare (temporary, non-destructive)",
    ko: "그래프를 현재 맵 위에 겹쳐 비교해요 (임시, 원본은 그대로)",
  },
  "packs.peek": { en: "Peek", ko: "엿보기" },
  "packs.collapse": { en: "Collapse", ko: "접기" },
  "packs.peek.close": { en: "Close the preview", ko: "미리 보기 닫기" },
  "packs.peek.tip": { en: "Look inside, read-only", ko: "읽기 전용으로 안을 들여다봐요" },
  "packs.more": { en: "+{n} more", ko: "+{n}개 더" },
  "packs.err.export": { en: "Export failed — {error}", ko: "내보내기 실패 — {error}" },
  "packs.err.import": { en: "Couldn't open the pack — {error}", ko: "팩을 열 수 없어요 — {error}" },
  "packs.err.overlay": {
    en: "Couldn't lay the pack over the Map — {error}",
    ko: "팩을 맵에 겹칠 수 없어요 — {error}",
  },
  "packs.err.list": {
    en: "Couldn't list the packs — {error}",
    ko: "팩 목록을 불러올 수 없어요 — {error}",
  },
  "packs.err.peek": { en: "Couldn't look inside — {error}", ko: "안을 볼 수 없어요 — {error}" },
  "packs.filter": { en: "ZEPHOL Pack", ko: "ZEPHOL Pack" },
  "invite.filter": { en: "ZEPHOL Invite", ko: "ZEPHOL Invite" },

  // Opened-files dialog
  "opened.join.title": { en: "Join this shared Space?", ko: "이 공유 스페이스에 참여할까요?" },
  "opened.open.title": { en: "Open this pack as a Space?", ko: "이 팩을 스페이스로 열까요?" },
  "opened.join.line": {
    en: " — someone invited you to think in one memory with them. Joining clones the shared Space onto this machine; your own packs stay private.",
    ko: " — 누군가 하나의 기억 안에서 함께 생각하자고 초대했어요. 참여하면 공유 스페이스가 이 컴퓨터에 복제돼요. 당신의 팩은 그대로 비공개예요.",
  },
  "opened.open.line": {
    en: " becomes its own live Space — browsable here, and readable by your connected AI the moment it checks out.",
    ko: " 은(는) 독립된 살아 있는 스페이스가 돼요 — 여기서 둘러볼 수 있고, 확인이 끝나는 즉시 연결된 AI가 읽을 수 있어요.",
  },
  "opened.notNow": { en: "Not now", ko: "나중에" },
  "opened.join": { en: "✦ Join Space", ko: "✦ 스페이스 참여" },
  "opened.open": { en: "✦ Open as Space", ko: "✦ 스페이스로 열기" },
  "opened.joining": { en: "Joining…", ko: "참여하는 중…" },
  "opened.opening": { en: "Opening…", ko: "여는 중…" },
  "opened.anyway": { en: "Open anyway", ko: "그래도 열기" },
  "opened.fail": { en: "Couldn't open — {error}", ko: "열 수 없어요 — {error}" },
  "opened.checking": { en: "checking the seal…", ko: "봉인 확인 중…" },
  "opened.reading": { en: "reading the invite…", ko: "초대장을 읽는 중…" },
  "opened.sealed": { en: "✓ sealed by ◈ {by}", ko: "✓ ◈ {by} 의 봉인" },
  "opened.broken": {
    en: "✕ SEAL BROKEN — contents changed after signing. Open only if you trust the sender.",
    ko: "✕ 봉인 손상 — 서명 후 내용이 바뀌었어요. 보낸 사람을 믿을 때만 여세요.",
  },
  "opened.unsigned": {
    en: "unsigned pack (exported before sealing existed)",
    ko: "서명 없는 팩 (봉인 기능 이전에 내보낸 팩)",
  },
  "opened.already": {
    en: "Already joined — {space} is on this machine and is now the active Space.",
    ko: "이미 참여했어요 — {space} 은(는) 이 컴퓨터에 있고 지금 활성 스페이스예요.",
  },
  "opened.from": { en: "from {name} · ◈ {id}", ko: "보낸 사람 {name} · ◈ {id}" },
  "opened.done": { en: "Done", ko: "완료" },
  "opened.clash": {
    en: "A Space with the id {space} already exists here, connected to {local} — not to {remote}. Joining would not bring in this invite's Space.",
    ko: "id가 {space} 인 스페이스가 이미 있어요. {local} 에 연결돼 있고 {remote} 가 아니에요. 참여해도 이 초대의 스페이스를 가져오지 않아요.",
  },
  "opened.clash.none": { en: "no remote", ko: "원격 없음" },
  "opened.cloneAs": { en: "Clone it as", ko: "다른 id로 복제" },
  "opened.cloneAs.go": { en: "✦ Clone as new Space", ko: "✦ 새 스페이스로 복제" },
  "opened.taken": { en: "That id is taken here too.", ko: "그 id도 이미 있어요." },

  // This Space page
  "space.none": { en: "No active Space.", ko: "활성 스페이스가 없어요." },
  "space.active": { en: "Active Space", ko: "활성 스페이스" },
  "space.commits": { en: "{n} commits", ko: "커밋 {n}개" },
  "space.shared.eyebrow": { en: "Shared thinking", ko: "함께 생각하기" },
  "space.shared.title": {
    en: "Think in one memory, together",
    ko: "하나의 기억 안에서, 함께 생각해요",
  },
  "space.shared.line": {
    en: "Connect this Space to a git remote (a private GitHub repo works). Every teammate's thoughts sync into one reasoning graph — each commit signed by its author, contradictions surfaced as tensions.",
    ko: "이 스페이스를 git 원격 저장소에 연결하세요 (비공개 GitHub 저장소도 돼요). 모든 팀원의 생각이 하나의 추론 그래프로 동기화돼요 — 각 커밋은 작성자가 서명하고, 모순은 긴장으로 드러나요.",
  },
  "space.remote.counts": {
    en: "{ahead} to push · {behind} to pull",
    ko: "푸시할 것 {ahead} · 풀할 것 {behind}",
  },
  "space.remote.connected": { en: "connected", ko: "연결됨" },
  "space.invite": { en: "Invite…", ko: "초대…" },
  "space.invite.tip": {
    en: "Save a .zepholinvite file — send it over any messenger; double-click joins this Space",
    ko: ".zepholinvite 파일을 저장해요 — 아무 메신저로 보내세요. 더블클릭하면 이 스페이스에 참여해요",
  },
  "space.invite.saved": {
    en: "Invite saved — send the file over any messenger. Double-clicking it joins this Space.",
    ko: "초대장을 저장했어요 — 아무 메신저로 파일을 보내세요. 더블클릭하면 이 스페이스에 참여해요.",
  },
  "space.sync": { en: "Sync now", ko: "지금 동기화" },
  "space.syncing": { en: "Syncing…", ko: "동기화 중…" },
  "space.synced": {
    en: "Synced — nothing new from the remote; your changes are on it.",
    ko: "동기화됨 — 원격에 새 내용은 없고, 내 변경은 원격에 올라갔어요.",
  },
  "space.synced.merged": {
    en: "Synced — took in new work from the remote (commits: {commits}, files: {files}); your changes are on it.",
    ko: "동기화됨 — 원격의 새 작업을 받았어요 (커밋 {commits}개, 파일 {files}개). 내 변경도 원격에 올라갔어요.",
  },
  "space.remote.stale": {
    en: "Could not reach the remote just now — last known: {counts}",
    ko: "지금은 원격에 연결할 수 없어요 — 마지막으로 확인한 상태: {counts}",
  },
  "space.sync.conflict": {
    en: "Sync stopped — the same lines were changed here and on the remote. Nothing was merged or pushed; your Space is as it was. Resolve the files below in the Space's folder, then sync again.",
    ko: "동기화 중단 — 여기와 원격에서 같은 줄이 바뀌었어요. 아무것도 병합하거나 푸시하지 않았고, 스페이스는 그대로예요. 아래 파일을 스페이스 폴더에서 해결한 뒤 다시 동기화하세요.",
  },
  "space.sync.rejected": {
    en: "Sync failed — the remote refused the push (it is ahead). Pull, then sync again.",
    ko: "동기화 실패 — 원격이 푸시를 거절했어요 (원격이 앞서 있어요). pull 후 다시 동기화하세요.",
  },
  "space.sync.failed": { en: "Sync failed — {error}", ko: "동기화 실패 — {error}" },
  "space.sync.paths": { en: "Conflicting files:", ko: "충돌한 파일:" },
  "space.connect.ph": {
    en: "https://user:token@github.com/you/memory.git",
    ko: "https://user:token@github.com/you/memory.git",
  },
  "space.connect": { en: "Connect", ko: "연결" },
  "space.connecting": { en: "Connecting…", ko: "연결하는 중…" },
  "space.connected": {
    en: "Connected — first push done. Teammates can now clone this Space and think with you.",
    ko: "연결됨 — 첫 푸시 완료. 이제 팀원이 이 스페이스를 복제해 함께 생각할 수 있어요.",
  },
  "space.remote.label": { en: "Git remote", ko: "Git 원격" },

  "space.cloud.eyebrow": { en: "Enterprise workspace", ko: "엔터프라이즈 워크스페이스" },
  "space.cloud.title": {
    en: "Share this Space to your company's memory plane",
    ko: "이 스페이스를 회사의 기억 공간에 공유하세요",
  },
  "space.cloud.line": {
    en: "Exports this Space's .zepholpack and uploads it to your workspace — it appears in the console's Memory view, runnable by agents and mergeable into the org canon. Your Space stays yours; the workspace gets a copy as of now.",
    ko: "이 스페이스의 .zepholpack을 내보내 워크스페이스에 올려요 — 콘솔의 Memory 보기에 나타나고, 에이전트가 실행하고 조직 정본에 병합할 수 있어요. 스페이스는 계속 당신 것이고, 워크스페이스는 지금 시점의 사본을 받아요.",
  },
  "space.cloud.signIn": {
    en: "Sign in with your ZEPHOL ID to share this Space to your company's workspace.",
    ko: "ZEPHOL ID로 로그인하면 이 스페이스를 회사 워크스페이스에 공유할 수 있어요.",
  },
  "space.cloud.shareTo": { en: "Share to", ko: "공유 대상" },
  "space.cloud.switchFail": {
    en: "Couldn't switch workspace — try again.",
    ko: "워크스페이스를 바꿀 수 없어요 — 다시 시도하세요.",
  },
  "space.cloud.landing": {
    en: "a copy lands in the console's Memory view",
    ko: "사본이 콘솔의 Memory 보기에 들어가요",
  },
  "space.cloud.share": { en: "⧉ Share to workspace", ko: "⧉ 워크스페이스에 공유" },
  "space.cloud.update": { en: "Update share", ko: "공유 업데이트" },
  "space.cloud.sharing": { en: "Sharing…", ko: "공유하는 중…" },
  "space.cloud.shared": {
    en: "Shared — this space is now “{name}” in {org}'s console (Memory view).",
    ko: "공유됨 — 이 스페이스는 이제 {org} 콘솔(Memory 보기)의 “{name}” 이에요.",
  },
  "space.cloud.notConfigured": {
    en: "The hosted workspace is not configured — set its address under Settings → Account. Nothing is sent.",
    ko: "호스팅 워크스페이스가 설정되지 않았어요 — 설정 → 계정에서 주소를 지정하세요. 아무것도 보내지 않아요.",
  },

  "space.danger.eyebrow": { en: "Danger zone", ko: "위험 구역" },
  "space.danger.title": { en: "Delete this Space", ko: "이 스페이스 삭제" },
  "space.danger.line": {
    en: "Moves the repository to {trash} with a timestamp suffix. Not a hard delete — recoverable with a single {mv} command. Empty the trash directory yourself when you're sure.",
    ko: "저장소를 타임스탬프를 붙여 {trash} 로 옮겨요. 완전 삭제가 아니에요 — {mv} 명령 한 번으로 되살릴 수 있어요. 확실할 때 휴지통 폴더를 직접 비우세요.",
  },
  "space.delete": { en: "Delete Space…", ko: "스페이스 삭제…" },
  "space.delete.confirm": {
    en: "Type {space} exactly to confirm. This cannot be done by accident.",
    ko: "확인하려면 {space} 를 정확히 입력하세요. 실수로는 할 수 없어요.",
  },
  "space.delete.go": { en: "Permanently delete", ko: "영구 삭제" },
  "space.deleting": { en: "Deleting…", ko: "삭제하는 중…" },

  // Hosted workspace: sign-in and the Account row
  "cloud.label": { en: "ZEPHOL Cloud", ko: "ZEPHOL Cloud" },
  "cloud.email.ph": { en: "you@company.com", ko: "you@company.com" },
  "cloud.password.ph": { en: "password", ko: "비밀번호" },
  "cloud.signIn": { en: "Sign in", ko: "로그인" },
  "cloud.create": { en: "Create", ko: "만들기" },
  "cloud.signOut": { en: "Sign out", ko: "로그아웃" },
  "cloud.signedInAs": {
    en: "Signed in as {email} — you can share now.",
    ko: "{email} 로 로그인했어요 — 이제 공유할 수 있어요.",
  },
  "cloud.notSignedIn": { en: "not signed in", ko: "로그인 안 됨" },
  "cloud.account.line": {
    en: "Spaces can now be shared to {org}'s workspace from Space settings — they appear in the console's Memory view, mergeable into the org canon.",
    ko: "이제 스페이스 설정에서 {org} 워크스페이스로 스페이스를 공유할 수 있어요 — 콘솔의 Memory 보기에 나타나고 조직 정본에 병합할 수 있어요.",
  },
  "cloud.account.explain": {
    en: "One ZEPHOL ID is your account on the hosted console. Signing in lets you share a Space to your company's workspace; your memory stays on this machine.",
    ko: "ZEPHOL ID 하나가 호스팅 콘솔의 계정이에요. 로그인하면 스페이스를 회사 워크스페이스에 공유할 수 있고, 기억은 이 컴퓨터에 그대로 있어요.",
  },
  "cloud.address": { en: "Workspace address", ko: "워크스페이스 주소" },
  "cloud.address.ph": { en: "https://workspace.example.com", ko: "https://workspace.example.com" },
  "cloud.address.save": { en: "Save", ko: "저장" },
  "cloud.notConfigured": {
    en: "The hosted workspace is not configured — set its address to sign in. Nothing is sent until then.",
    ko: "호스팅 워크스페이스가 설정되지 않았어요 — 로그인하려면 주소를 지정하세요. 그전까지 아무것도 보내지 않아요.",
  },
  "cloud.noKeyring": {
    en: "No credential store is running on this desktop, so a sign-in could not be kept.",
    ko: "이 데스크톱에 자격 증명 저장소가 실행 중이지 않아 로그인을 보관할 수 없어요.",
  },
  "cloud.err.network": {
    en: "Can't reach the ZEPHOL cloud — check your connection.",
    ko: "ZEPHOL 클라우드에 연결할 수 없어요 — 연결을 확인하세요.",
  },
  "cloud.err.password": {
    en: "This account has a password — use Sign in.",
    ko: "이 계정에는 비밀번호가 있어요 — 로그인을 사용하세요.",
  },
  "cloud.err.credentials": {
    en: "Wrong email or password.",
    ko: "이메일 또는 비밀번호가 틀렸어요.",
  },
  "cloud.err.notConfigured": {
    en: "The hosted workspace is not configured — set its address first.",
    ko: "호스팅 워크스페이스가 설정되지 않았어요 — 먼저 주소를 지정하세요.",
  },
  "cloud.err.noKeyring": {
    en: "No credential store is running — sign-in needs one to keep your session. Nothing was kept.",
    ko: "자격 증명 저장소가 실행 중이지 않아요 — 로그인을 보관하려면 필요해요. 아무것도 보관하지 않았어요.",
  },
  "cloud.err.other": { en: "Sign-in failed ({reason}).", ko: "로그인 실패 ({reason})." },
  "cloud.badge": { en: "⧉ shared", ko: "⧉ 공유됨" },
  "cloud.badge.tip": {
    en: "Shared to the enterprise workspace · {date} · {by}",
    ko: "엔터프라이즈 워크스페이스에 공유됨 · {date} · {by}",
  },
};
