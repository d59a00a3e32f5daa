// A run's activity entries as feed blocks: consecutive thinking and tool steps form one
// work block summarised in a line; text, system, task-list and player entries stand alone.
import type { ActivityEntry } from '../agent/types';

export type StepClass =
  | 'thinking'
  | 'compact'
  | 'subagent'
  | 'play'
  | 'models'
  | 'images'
  | 'sounds'
  | 'edit'
  | 'build'
  | 'tasks'
  | 'read'
  | 'search'
  | 'command'
  | 'tool';

export interface FileDiff {
  file_path?: string;
  additions?: number;
  deletions?: number;
  binary?: boolean;
}

export interface Attachment {
  kind?: string;
  url?: string;
  preview_url?: string;
  label?: string;
  path?: string;
}

export interface FeedEntry extends ActivityEntry {
  duration_ms?: number;
  file_diff?: FileDiff;
  attachments?: Attachment[];
  phase?: string;
  todos?: { content?: string; status?: string }[];
  image_attachments?: unknown[];
  steer_id?: string;
  steer_status?: string;
}

const EDIT_TOOLS = new Set(['Write', 'Edit', 'NotebookEdit', 'MultiEdit']);
const TASK_TOOLS = new Set(['TodoWrite', 'TaskCreate', 'TaskUpdate', 'TaskList', 'TaskGet', 'TaskStop']);
const READ_TOOLS = new Set(['Read', 'Glob', 'NotebookRead', 'LSP']);
const SEARCH_TOOLS = new Set(['Grep', 'WebSearch', 'WebFetch']);
const COMMAND_TOOLS = new Set(['Bash', 'PowerShell']);
const STANDALONE = new Set(['text', 'system', 'todo', 'player_message']);

export function stepClass(e: FeedEntry): StepClass {
  const tool = e.tool_name ?? '';
  const cat = e.category ?? '';
  if (e.type === 'thinking') return 'thinking';
  if (tool === 'Compact' || cat === 'compacting') return 'compact';
  if (cat === 'subagent' || tool === 'Agent') return 'subagent';
  if (cat === 'testing' || tool.endsWith('open_game') || (e.attachments ?? []).some((a) => a?.kind === 'screenshot')) return 'play';
  if (cat === '3d_models') return 'models';
  if (cat === 'assets') return 'images';
  if (cat === 'audio') return 'sounds';
  if (EDIT_TOOLS.has(tool)) return 'edit';
  if (cat === 'build' || (cat === 'system' && (e.icon === '🔨' || e.phase === 'finalizing'))) return 'build';
  if (TASK_TOOLS.has(tool)) return 'tasks';
  if (READ_TOOLS.has(tool)) return 'read';
  if (SEARCH_TOOLS.has(tool)) return 'search';
  if (COMMAND_TOOLS.has(tool)) return 'command';
  return 'tool';
}

export const isFailed = (e: FeedEntry) => e.is_error === true || e.status === 'error';
/** Entries drawn inside a work block: thinking, tool calls and any step kind we do not draw alone. */
export const isWorkEntry = (e: FeedEntry) => !STANDALONE.has(e.type ?? '');

export const STOPPED_ICON = '⏹';

/** A finished run's unfinished tool calls show as stopped. */
export function settleEntries(entries: readonly FeedEntry[], live: boolean, stoppedText: string): FeedEntry[] {
  if (live) return [...entries];
  return entries.map((e) =>
    isWorkEntry(e) && e.type !== 'thinking' && e.status === 'in_progress' && !isFailed(e)
      ? { ...e, status: 'error', is_error: true, icon: STOPPED_ICON, message: stoppedText }
      : e,
  );
}

export type FeedBlock =
  { kind: 'phase_group'; key: string; entries: FeedEntry[]; anchorTs: string | null } | { kind: 'entry'; key: string; entry: FeedEntry };

const entryKey = (e: FeedEntry, i: number) => e.entry_id ?? (typeof e.block_id === 'string' ? e.block_id : null) ?? `at-${i}`;

/** Cleans a text entry; '' when it shows nothing. */
export function cleanText(text: string, run: { endsInPlan: boolean; conversation: boolean }): string {
  let t = text;
  if (run.endsInPlan) {
    if (/^\s*(#{1,6}\s|\*\*)/.test(t)) return '';
    const cut = t.search(/\n\n---\n\n(#{1,6}\s|\*\*)/);
    if (cut >= 0) t = t.slice(0, cut);
  }
  if (run.conversation) {
    t = t
      .split('\n')
      .filter((line) => !/^\s*(BUILD|BUTTON):/.test(line))
      .join('\n');
    const lines = t.split('\n');
    const last = lines.at(-1)?.trim() ?? '';
    if (last && ('BUILD'.startsWith(last) || 'BUTTON'.startsWith(last))) lines.pop();
    t = lines.join('\n');
  }
  return t.trim();
}

function shows(e: FeedEntry, run: { endsInPlan: boolean; conversation: boolean }): boolean {
  if (e.type === 'text') return cleanText(String(e.content ?? e.message ?? ''), run) !== '';
  if (e.type === 'todo') return (e.todos ?? []).length > 0;
  if (e.type === 'player_message') return Boolean(String(e.content ?? e.message ?? '').trim()) || (e.image_attachments ?? []).length > 0;
  return true;
}

export function feedBlocks(entries: readonly FeedEntry[], run = { endsInPlan: false, conversation: false }): FeedBlock[] {
  const blocks: FeedBlock[] = [];
  let group: FeedEntry[] | null = null;
  let anchor: string | null = null;
  entries.forEach((e, i) => {
    if (isWorkEntry(e)) {
      if (!group) {
        group = [];
        blocks.push({ kind: 'phase_group', key: entryKey(e, i), entries: group, anchorTs: anchor });
      }
      group.push(e);
    } else {
      group = null;
      if (shows(e, run)) blocks.push({ kind: 'entry', key: entryKey(e, i), entry: e });
    }
    anchor = e.timestamp ?? anchor;
  });
  // Keys repeat when the server reuses an id: all but the last get a suffix.
  const seen = new Map<string, number>();
  for (const b of blocks) seen.set(b.key, (seen.get(b.key) ?? 0) + 1);
  blocks.forEach((b, i) => {
    const left = seen.get(b.key) ?? 0;
    if (left > 1) {
      seen.set(b.key, left - 1);
      const first = b.kind === 'entry' ? b.entry : b.entries[0];
      b.key = `${b.key}@${first.entry_id ?? first.seq ?? i}`;
    }
  });
  return blocks;
}

export interface WorkSummary {
  played: number;
  built: number;
  images: number;
  models: number;
  sounds: number;
  edited: number;
  additions: number;
  deletions: number;
  helpers: number;
  files: number;
  searches: number;
  commands: number;
  tools: number;
  tasks: number;
  failed: number;
  thinkOnly: boolean;
  exploreOnly: boolean;
  thinkingMs: number;
}

const PICTURE_KINDS = new Set(['screenshot', 'image', 'model']);
const distinctPictures = (e: FeedEntry) =>
  new Set(
    (e.attachments ?? [])
      .filter((a) => a && PICTURE_KINDS.has(a.kind ?? '') && (a.url || a.preview_url))
      .map((a) => a.path ?? a.url ?? a.preview_url),
  ).size;
const NOT_EXPLORING = new Set<StepClass>(['play', 'build', 'images', 'models', 'sounds', 'edit', 'subagent', 'compact']);

export function workSummary(entries: readonly FeedEntry[]): WorkSummary {
  const s: WorkSummary = {
    played: 0,
    built: 0,
    images: 0,
    models: 0,
    sounds: 0,
    edited: 0,
    additions: 0,
    deletions: 0,
    helpers: 0,
    files: 0,
    searches: 0,
    commands: 0,
    tools: 0,
    tasks: 0,
    failed: 0,
    thinkOnly: entries.length > 0,
    exploreOnly: true,
    thinkingMs: 0,
  };
  const editedFiles = new Set<string>();
  entries.forEach((e, i) => {
    const c = stepClass(e);
    if (c !== 'thinking') s.thinkOnly = false;
    if (NOT_EXPLORING.has(c)) s.exploreOnly = false;
    if (isFailed(e) && c !== 'subagent') s.failed++;
    switch (c) {
      case 'thinking':
        s.thinkingMs += e.duration_ms ?? 0;
        break;
      case 'play':
        s.played++;
        break;
      case 'build':
        s.built++;
        break;
      case 'images':
        s.images += Math.max(1, distinctPictures(e));
        break;
      case 'models':
        s.models += Math.max(1, distinctPictures(e));
        break;
      case 'sounds':
        s.sounds++;
        break;
      case 'subagent':
        s.helpers++;
        break;
      case 'read':
        s.files++;
        break;
      case 'search':
        s.searches++;
        break;
      case 'command':
        s.commands++;
        break;
      case 'tasks':
        s.tasks++;
        break;
      case 'edit': {
        const d = e.file_diff;
        editedFiles.add(d?.file_path ?? `entry:${e.entry_id ?? i}`);
        if (d && !d.binary) {
          s.additions += d.additions ?? 0;
          s.deletions += d.deletions ?? 0;
        }
        break;
      }
      case 'compact':
        break;
      default:
        s.tools++;
    }
  });
  s.edited = editedFiles.size;
  return s;
}

/** Whole seconds and "s" under a minute, rounded minutes and "m" under an hour, else hours (and minutes). */
export function formatDuration(ms: number): string {
  const sec = Math.floor(ms / 1000);
  if (sec < 60) return `${sec}s`;
  const min = Math.round(ms / 60000);
  if (min < 60) return `${min}m`;
  const h = Math.floor(min / 60);
  const m = min % 60;
  return m ? `${h}h ${m}m` : `${h}h`;
}

export type T = (key: string, vars?: Record<string, unknown>) => string;
export interface LinePart {
  text: string;
  tone?: 'success' | 'danger';
}

/** The closed work line of a block, as parts (the edited counts carry their colours). */
export function workLine(s: WorkSummary, t: T, o: { live: boolean; durationMs?: number | null; finishedTurn?: boolean }): LinePart[] {
  if (s.thinkOnly) return [{ text: `${t('chat.work.thought')} ${Math.max(1, Math.round(s.thinkingMs / 1000))}s` }];
  if (s.exploreOnly) {
    const counts = [
      s.files && t('chat.work.count.files', { count: s.files }),
      s.searches && t('chat.work.count.searches', { count: s.searches }),
      s.commands && t('chat.work.count.commands', { count: s.commands }),
    ].filter(Boolean) as string[];
    if (!counts.length && s.tools + s.tasks > 0) counts.push(t('chat.work.count.actions', { count: s.tools + s.tasks }));
    const head = t(o.live ? 'chat.work.exploring' : 'chat.work.explored');
    return [{ text: counts.length ? `${head} ${counts.join(', ')}` : head }];
  }
  const parts: LinePart[][] = [];
  const hasDuration = o.durationMs != null && o.durationMs >= 1000;
  if (hasDuration) parts.push([{ text: formatDuration(o.durationMs as number) }]);
  const add = (n: number, key: string) => n > 0 && parts.push([{ text: t(key, { count: n }) }]);
  add(s.played, 'chat.work.part.played');
  add(s.built, 'chat.work.part.built');
  add(s.images, 'chatImages.group.images');
  add(s.models, 'chatImages.group.models');
  add(s.sounds, 'chatImages.group.sounds');
  if (s.edited > 0) {
    const edited: LinePart[] = [{ text: t('chatImages.group.edited', { count: s.edited }) }];
    if (s.additions > 0) edited.push({ text: ` +${s.additions}`, tone: 'success' });
    if (s.deletions > 0) edited.push({ text: ` −${s.deletions}`, tone: 'danger' });
    parts.push(edited);
  }
  add(s.helpers, 'chat.work.part.helpers');
  add(s.files, 'chatImages.group.read');
  add(s.searches, 'chat.work.part.searches');
  add(s.commands, 'chat.work.part.commands');
  add(s.tools, 'chatImages.group.tools');
  if (s.failed > 0) parts.push([{ text: t('chat.work.part.failed', { count: s.failed }), tone: 'danger' }]);
  const sep = t('chat.work.sep');
  const out: LinePart[] = [];
  const leadCapital = o.finishedTurn && !hasDuration && parts.length > 0;
  if (!leadCapital) out.push({ text: t(o.live ? 'chat.work.working' : 'chat.work.worked') + (parts.length ? ' ' : '') });
  parts.forEach((p, i) => {
    if (i > 0) out.push({ text: sep });
    out.push(...p);
  });
  if (leadCapital && out[0]) out[0] = { ...out[0], text: out[0].text.charAt(0).toLocaleUpperCase() + out[0].text.slice(1) };
  return out;
}

export interface HelperState {
  key?: string;
  status?: string;
  description?: string;
  current_action?: string;
  started_at?: string;
}

const RUNNING_HELPER = new Set(['running', 'launching']);

/** The helpers still at work, from a run card's `subagents` map, earliest started first. */
export function runningHelpers(subagents: unknown): HelperState[] {
  if (!subagents || typeof subagents !== 'object' || Array.isArray(subagents)) return [];
  const text = (v: unknown) => (typeof v === 'string' && v.trim() ? v : undefined);
  return Object.entries(subagents as Record<string, unknown>)
    .filter(
      (e): e is [string, Record<string, unknown>] =>
        !!e[1] && typeof e[1] === 'object' && RUNNING_HELPER.has(String((e[1] as HelperState).status)),
    )
    .map(([key, h]) => ({
      key: text(h.key) ?? key,
      status: String(h.status),
      description: text(h.description),
      current_action: text(h.current_action),
      started_at: text(h.started_at),
    }))
    .sort((a, b) => (a.started_at ?? '').localeCompare(b.started_at ?? ''));
}

/** The live run's tail line: helpers first, then the newest running tool call, else planning. */
export function waitingLabel(t: T, entries: readonly FeedEntry[], helpers: readonly HelperState[], cancelling: boolean): string {
  if (cancelling) return t('chat.cancelStopping');
  const running = helpers.filter((h) => RUNNING_HELPER.has(h.status ?? ''));
  if (running.length === 1) {
    return running[0].description ? t('chat.waitingOn', { task: running[0].description }) : t('chat.waitingOnHelper');
  }
  if (running.length > 1) return t('chat.waitingOnHelpers', { count: running.length });
  for (let i = entries.length - 1; i >= 0; i--) {
    const e = entries[i];
    if (e.type !== 'thinking' && isWorkEntry(e) && e.status === 'in_progress' && e.message && stepClass(e) !== 'tasks') {
      return t('chat.waitingOn', { task: e.message });
    }
  }
  return t('chat.planningNext');
}
