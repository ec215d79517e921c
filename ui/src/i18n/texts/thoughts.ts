// Texts of the thoughts screens, English and Korean.
import type { Entry } from "../dict";

export const THOUGHTS_TEXTS: Record<string, Entry> = {
  // To-do statuses (type names are in types.ts)
  "status.backlog": { en: "Backlog", ko: "백로그" },
  "status.todo": { en: "To do", ko: "할 일" },
  "status.doing": { en: "In progress", ko: "진행 중" },
  "status.done": { en: "Done", ko: "완료" },
  "status.dropped": { en: "Dropped", ko: "취소됨" },

  // Thought lists
  "thoughts.view": { en: "Show thoughts as", ko: "생각 보기 방식" },
  "thoughts.view.list": { en: "List", ko: "목록" },
  "thoughts.view.board": { en: "Board", ko: "보드" },
  "thoughts.view.byType": { en: "By type", ko: "유형별" },
  "thoughts.view.timeline": { en: "Timeline", ko: "타임라인" },
  "thoughts.view.table": { en: "Table", ko: "표" },
  "thoughts.all": { en: "All", ko: "전체" },
  "thoughts.empty": { en: "No thoughts yet", ko: "아직 생각이 없어요" },
  "thoughts.noTodos": { en: "No to-dos yet", ko: "아직 할 일이 없어요" },
  "thoughts.lane.todo": { en: "To do", ko: "할 일" },
  "thoughts.lane.progress": { en: "In progress", ko: "진행 중" },
  "thoughts.lane.done": { en: "Done", ko: "완료" },
  "thoughts.lane.empty": { en: "Drop a to-do here", ko: "할 일을 여기로 끌어 오세요" },
  "thoughts.others.one": { en: "1 other thought is not a to-do", ko: "할 일이 아닌 생각 1개" },
  "thoughts.others.many": {
    en: "{n} other thoughts are not to-dos",
    ko: "할 일이 아닌 생각 {n}개",
  },
  "thoughts.noDate": { en: "No date", ko: "날짜 없음" },
  "thoughts.col.type": { en: "Type", ko: "유형" },
  "thoughts.col.think": { en: "Think", ko: "생각" },
  "thoughts.col.due": { en: "Due", ko: "마감" },
  "thoughts.col.when": { en: "When", ko: "언제" },
  "thoughts.status": { en: "Status", ko: "상태" },
  "thoughts.saving": { en: "saving…", ko: "저장 중…" },
  "thoughts.moveFailed": {
    en: "Couldn't change the status · {message}",
    ko: "상태를 바꾸지 못했어요 · {message}",
  },
  "thoughts.ago": { en: "{age} ago", ko: "{age} 전" },
  "thoughts.now": { en: "just now", ko: "방금" },

  // Thought page
  "think.none": { en: "No thought selected", ko: "선택된 생각이 없어요" },
  "think.missing": {
    en: "Thought not found (it may have moved).",
    ko: "생각을 찾을 수 없어요 (옮겨졌을 수 있어요).",
  },
  "think.loadFailed": { en: "Couldn't load this thought", ko: "이 생각을 불러오지 못했어요" },
  "think.edit": { en: "Edit", ko: "편집" },
  "think.save": { en: "Save", ko: "저장" },
  "think.cancel": { en: "Cancel", ko: "취소" },
  "think.titlePh": { en: "Title", ko: "제목" },
  "think.detailPh": { en: "Detail", ko: "내용" },
  "think.untitled": { en: "Untitled", ko: "제목 없음" },
  "think.on": { en: "on", ko: "대상" },
  "think.by": { en: "by {author}", ko: "{author} 작성" },
  "think.mentions": { en: "Mentions", ko: "언급" },
  "think.lineage": { en: "Lineage", ko: "계보" },
  "think.from": { en: "↑ from", ko: "↑ 이전" },
  "think.then": { en: "↓ then", ko: "↓ 다음" },
  "think.noLineage": {
    en: "Nothing continues this thought yet.",
    ko: "아직 이 생각을 잇는 생각이 없어요.",
  },
  "think.continue": { en: "Continue this thought", ko: "이 생각 이어 쓰기" },
  "think.star": { en: "Add to favourites", ko: "즐겨찾기에 추가" },
  "think.unstar": { en: "Remove from favourites", ko: "즐겨찾기에서 빼기" },
  "think.saveFailed": { en: "Couldn't save · {message}", ko: "저장하지 못했어요 · {message}" },
  "think.due": { en: "Due", ko: "마감" },

  // Date picker
  "date.placeholder": { en: "Due date", ko: "마감일" },
  "date.today": { en: "Today", ko: "오늘" },
  "date.tomorrow": { en: "Tomorrow", ko: "내일" },
  "date.nextWeek": { en: "Next week", ko: "다음 주" },
  "date.clear": { en: "Clear", ko: "지우기" },
  "date.prev": { en: "Previous month", ko: "이전 달" },
  "date.next": { en: "Next month", ko: "다음 달" },
};
