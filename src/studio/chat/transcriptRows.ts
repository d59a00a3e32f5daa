// The transcript's rows: the timeline walked in order and grouped by run, each run drawn
// as its prompts, its activity feed, the line that ends it and the cards it ended with.
import type { ChatMessage, ServerMessage } from '../agent/types';
import { itemLevel } from '../timeline/items';
import type { TimelineRow } from '../timeline/rows';
import { blockPictures, runPictures, type Picture, type PictureHosts } from './pictures';
import type { OpenFolds } from './openFolds';
import { foldDuration, foldEntries, foldKey, foldSpans } from './runFolds';
import type { Placeholder, RunRecord, TimelineItem, TimelineSnapshot } from '../timeline/types';
import { feedBlocks, settleEntries, type FeedBlock, type FeedEntry } from './feed';

export type MessageVariant = 'user' | 'text' | 'answer' | 'system' | 'plan' | 'question' | 'summary';

interface Base {
  key: string;
  run: string | null;
  reverted: boolean;
}

export type TranscriptRow =
  | (Base & { kind: 'message'; variant: MessageVariant; message: ChatMessage; planStatus?: string; answered?: boolean })
  | (Base & { kind: 'sending'; placeholder: Placeholder })
  | (Base & { kind: 'legacy'; message: Record<string, unknown> })
  /** `pictures`: the run's, which its viewer browses; `thumbs`: the block's own. */
  | (Base & {
      kind: 'feed';
      block: FeedBlock;
      live: boolean;
      isTail: boolean;
      turnEnd: boolean;
      pictures: readonly Picture[];
      thumbs: readonly Picture[];
      inFold?: 'first' | 'rest';
    })
  | (Base & { kind: 'run_fold'; open: boolean; entries: FeedEntry[]; pictures: readonly Picture[]; durationMs: number | null })
  | (Base & { kind: 'feed_empty'; live: boolean })
  | (Base & { kind: 'feed_tail'; entries: FeedEntry[] })
  | (Base & {
      kind: 'run_end';
      variant: 'talk' | 'build';
      summary: ChatMessage | null;
      copyText: string;
      stoppedUnchanged: boolean;
      firstRun: boolean;
    })
  | (Base & { kind: 'run_error'; code: string; ref: string });

const BODY_KINDS = new Set(['step', 'helper', 'steer', 'guide_question', 'guide_answer']);

export function chatMessageOf(chat: ServerMessage, reverted?: boolean): ChatMessage {
  const meta = chat.metadata && typeof chat.metadata === 'object' ? (chat.metadata as Record<string, unknown>) : undefined;
  return {
    id: chat.id,
    role: chat.role,
    content: chat.content ?? '',
    timestamp: chat.created_at,
    message_type: chat.message_type ?? 'text',
    ...(meta ? { metadata: meta } : {}),
    session_id: chat.session_id ?? null,
    reverted: Boolean(reverted ?? chat.reverted),
  };
}

export function variantOf(item: TimelineItem): MessageVariant {
  switch (item.kind) {
    case 'prompt':
    case 'steer':
    case 'guide_question':
      return 'user';
    case 'guide_answer':
      return 'answer';
    case 'system':
      return 'system';
    case 'run_end':
      return item.end_type === 'plan' || item.end_type === 'question' || item.end_type === 'answer' ? item.end_type : 'summary';
    default:
      return item.chat?.role === 'user' ? 'user' : item.chat?.message_type === 'system' ? 'system' : 'text';
  }
}

function runOf(row: TimelineRow, runs: Readonly<Record<string, RunRecord>>): string | null {
  if (row.type === 'item') return row.item.run ?? null;
  if (row.type === 'steer') return row.run;
  const at = row.placeholder.liveRunAtSend;
  return at && runs[at] ? at : null;
}

function messageRow(item: TimelineItem, extra: Partial<{ planStatus: string; answered: boolean }> = {}): TranscriptRow | null {
  if (!item.chat) return null;
  return {
    kind: 'message',
    key: item.id,
    run: item.run ?? null,
    reverted: Boolean(item.reverted),
    variant: variantOf(item),
    message: chatMessageOf(item.chat, item.reverted),
    ...extra,
  };
}

/** A prompt: steering follow-ups move out of a prompt with content; an empty one shows only with them. */
function promptRow(item: TimelineItem): TranscriptRow | null {
  const row = messageRow(item);
  if (!row || row.kind !== 'message') return null;
  const meta = row.message.metadata;
  const followups = Array.isArray(meta?.steer_followup) ? (meta.steer_followup as unknown[]) : [];
  if (!row.message.content.trim()) return followups.length ? row : null;
  if (meta && 'steer_followup' in meta) {
    const { steer_followup: _drop, ...rest } = meta;
    void _drop;
    row.message = { ...row.message, metadata: rest };
  }
  return row;
}

function bodyEntry(row: TimelineRow, cards: TimelineSnapshot['cards']): FeedEntry | null {
  if (row.type === 'sending')
    return { type: 'player_message', content: row.placeholder.content, entry_id: row.key, steer_status: 'sending' };
  if (row.type === 'steer')
    return {
      type: 'player_message',
      content: row.steer.content ?? '',
      entry_id: row.key,
      steer_id: row.steer.steer_id,
      steer_status: row.steer.status ?? 'pending',
    };
  const item = row.item;
  if (item.kind === 'step' && item.entry)
    return { ...(item.entry as FeedEntry), seq: item.seq ?? item.entry.seq, entry_id: item.entry.entry_id ?? item.id };
  if (item.kind === 'helper') {
    const card = item.launch_id ? cards[item.launch_id] : undefined;
    const status =
      card?.status === 'failed' ? 'error' : card?.status === 'running' || card?.status === 'launching' ? 'in_progress' : 'complete';
    return {
      type: 'tool_use',
      tool_name: 'Agent',
      category: 'subagent',
      message: card?.description ?? '',
      status,
      entry_id: item.id,
      timestamp: card?.started_at,
    };
  }
  if (item.kind === 'guide_answer')
    return { type: 'text', content: item.chat?.content ?? '', entry_id: item.id, timestamp: item.chat?.created_at };
  if (item.chat) {
    const meta = (item.chat.metadata ?? {}) as Record<string, unknown>;
    return {
      type: 'player_message',
      content: item.chat.content,
      entry_id: item.id,
      steer_id: meta.steer_id as string | undefined,
      image_attachments: meta.image_attachments as unknown[] | undefined,
      timestamp: item.chat.created_at,
    };
  }
  return null;
}

export interface RowContext {
  snapshot: Pick<TimelineSnapshot, 'runs' | 'cards' | 'liveRun'>;
  cancelling: boolean;
  stoppedText: string;
  /** The session id of the game's first run (its build is a "generation"). */
  firstRun: string | null;
  /** Rows of unchanged runs from the previous build. */
  cache?: RunRowCache;
  /** Where the pictures of activity entries may come from, and how screenshots are titled. */
  pictures?: { hosts: PictureHosts; screenshotTitle(n: number): string };
  /** Simple display mode: finished runs fold their work; these folds are open, by run. */
  folds?: { open: OpenFolds };
}

interface CachedRun {
  parts: unknown[];
  out: TranscriptRow[];
}

/**
 * The rows of each run from the last build, reused while the run's items, record, cards
 * and flags are the same objects: a new step rebuilds only its own run.
 */
export class RunRowCache {
  private held = new Map<string, CachedRun>();
  private seen = new Set<string>();

  rows(run: string, parts: unknown[], build: () => TranscriptRow[]): TranscriptRow[] {
    this.seen.add(run);
    const old = this.held.get(run);
    if (old && old.parts.length === parts.length && old.parts.every((p, i) => p === parts[i])) return old.out;
    const out = build();
    this.held.set(run, { parts, out });
    return out;
  }

  /** Forgets runs not drawn in the last build. */
  sweep(): void {
    for (const run of this.held.keys()) if (!this.seen.has(run)) this.held.delete(run);
    this.seen.clear();
  }
}

/** The feed rows of a finished run with its folds; an open fold is followed by its rows. */
function foldedFeed(
  run: string,
  reverted: boolean,
  blocks: FeedBlock[],
  feed: Extract<TranscriptRow, { kind: 'feed' }>[],
  pictures: readonly Picture[],
  open: ReadonlySet<string> | undefined,
): TranscriptRow[] {
  const out: TranscriptRow[] = [];
  for (const span of foldSpans(blocks)) {
    if (!span.fold) {
      out.push(feed[span.index]);
      continue;
    }
    const key = foldKey(run, blocks, span);
    const inner = blocks.slice(span.start, span.end);
    const entries = foldEntries(inner);
    const isOpen = open?.has(key) === true;
    out.push({
      kind: 'run_fold',
      key,
      run,
      reverted,
      open: isOpen,
      entries,
      pictures: blockPictures(entries, pictures),
      durationMs: foldDuration(blocks, span.start, span.end),
    });
    if (isOpen)
      feed
        .slice(span.start, span.end)
        .forEach((row, i) => out.push({ ...row, key: `${row.key}:in-fold`, inFold: i === 0 ? 'first' : 'rest' }));
  }
  return out;
}

const NO_PICTURES: readonly Picture[] = [];
/** Stands for "folding, none open" in a run's cache key (no folding is null). */
const NO_OPEN_FOLDS: ReadonlySet<string> = new Set();

const partOf = (row: TimelineRow): unknown => (row.type === 'item' ? row.item : row.type === 'steer' ? row.steer : row.placeholder);

function runRows(run: string, group: TimelineRow[], ctx: RowContext): TranscriptRow[] {
  const record: RunRecord = ctx.snapshot.runs[run] ?? {};
  const live = ctx.snapshot.liveRun === run;
  const prompts: TimelineItem[] = [];
  const body: TimelineRow[] = [];
  const ends: TimelineItem[] = [];
  const legacy: TimelineItem[] = [];
  for (const row of group) {
    if (row.type !== 'item') body.push(row);
    else if (row.item.kind === 'legacy_run') legacy.push(row.item);
    else if (itemLevel(row.item) === 0) prompts.push(row.item);
    else if (BODY_KINDS.has(row.item.kind) && itemLevel(row.item) <= 2) body.push(row);
    else ends.push(row.item);
  }
  const endTypes = new Set(ends.filter((e) => e.kind === 'run_end').map((e) => e.end_type));
  const conversation = record.run_mode === 'plan' || record.run_mode === 'talk' || endTypes.has('answer');
  const reverted = group.some((r) => r.type === 'item' && r.item.reverted);
  const out: TranscriptRow[] = [];
  for (const p of prompts) {
    const row = promptRow(p);
    if (row) out.push(row);
  }
  for (const l of legacy)
    out.push({ kind: 'legacy', key: l.id, run, reverted: Boolean(l.reverted), message: (l.message ?? {}) as Record<string, unknown> });

  const entries = settleEntries(
    body.map((r) => bodyEntry(r, ctx.snapshot.cards)).filter((e): e is FeedEntry => e !== null),
    live,
    ctx.stoppedText,
  );
  const blocks = feedBlocks(entries, { endsInPlan: endTypes.has('plan'), conversation });
  const pictures = ctx.pictures ? runPictures(entries, ctx.pictures.hosts, ctx.pictures.screenshotTitle) : [];
  const feed: Extract<TranscriptRow, { kind: 'feed' }>[] = blocks.map((block, i) => ({
    kind: 'feed',
    key: `feed:${run}:${block.key}`,
    run,
    reverted,
    block,
    live,
    isTail: i === blocks.length - 1,
    turnEnd: false,
    pictures,
    thumbs: block.kind === 'phase_group' && pictures.length ? blockPictures(block.entries, pictures) : NO_PICTURES,
  }));
  out.push(...(ctx.folds && !live ? foldedFeed(run, reverted, blocks, feed, pictures, ctx.folds.open.get(run)) : feed));
  if (!feed.length) out.push({ kind: 'feed_empty', key: `feed-empty:${run}`, run, reverted, live });
  if (live && feed.length && (ctx.cancelling || feed[feed.length - 1].block.kind !== 'phase_group')) {
    out.push({ kind: 'feed_tail', key: `feed-tail:${run}`, run, reverted, entries });
  }

  let endRow = false;
  if (!live && !endTypes.has('plan') && !endTypes.has('question')) {
    const hasAnswer = endTypes.has('answer');
    const texts = entries
      .filter((e) => e.type === 'text')
      .map((e) => String(e.content ?? e.message ?? '').trim())
      .filter(Boolean);
    if (conversation) {
      if (!hasAnswer) {
        out.push({
          kind: 'run_end',
          key: `run-end:${run}`,
          run,
          reverted,
          variant: 'talk',
          summary: null,
          copyText: texts.at(-1) ?? '',
          stoppedUnchanged: false,
          firstRun: false,
        });
        endRow = true;
      }
    } else {
      const summaryItem = ends.find((e) => e.kind === 'run_end' && e.end_type === 'summary' && e.chat);
      const summary = summaryItem?.chat ? chatMessageOf(summaryItem.chat, summaryItem.reverted) : null;
      out.push({
        kind: 'run_end',
        key: `run-end:${run}`,
        run,
        reverted,
        variant: 'build',
        summary,
        copyText: texts.join('\n\n') || summary?.content || '',
        stoppedUnchanged: record.stopped_unchanged === true,
        firstRun: ctx.firstRun === run,
      });
      endRow = true;
    }
    if (!endRow && !(conversation && hasAnswer) && feed.length) feed[feed.length - 1].turnEnd = true;
  } else if (!endRow && feed.length && !live) {
    feed[feed.length - 1].turnEnd = true;
  }

  const error = record.error as { code?: unknown; ref?: unknown } | undefined;
  if (!live && error && typeof error.code === 'string' && typeof error.ref === 'string' && !ends.some((e) => variantOf(e) === 'system')) {
    out.push({ kind: 'run_error', key: `run-error:${run}`, run, reverted, code: error.code, ref: error.ref });
  }

  for (const end of ends) {
    if (end.kind === 'run_end' && end.end_type === 'summary' && endRow) continue;
    let extra: Partial<{ planStatus: string; answered: boolean }> = {};
    if (end.kind === 'run_end' && end.end_type === 'plan') {
      const mine = record.plan?.message_id === end.chat?.id;
      extra = { planStatus: mine ? record.plan?.status || 'pending' : 'superseded' };
    } else if (end.kind === 'run_end' && end.end_type === 'question') {
      const q = (record.questions ?? []).find((x) => x.message_id === end.chat?.id);
      extra = { answered: q ? q.answered === true : true };
    }
    const row = messageRow(end, extra);
    if (row) out.push(row);
  }
  return out;
}

/** Every row of the transcript, in order, with unique keys. */
export function transcriptRows(rows: readonly TimelineRow[], ctx: RowContext): TranscriptRow[] {
  const out: TranscriptRow[] = [];
  let i = 0;
  while (i < rows.length) {
    const run = runOf(rows[i], ctx.snapshot.runs);
    if (!run) {
      const row = rows[i];
      if (row.type === 'sending') out.push({ kind: 'sending', key: row.key, run: null, reverted: false, placeholder: row.placeholder });
      else if (row.type === 'item') {
        const r = itemLevel(row.item) === 0 ? promptRow(row.item) : messageRow(row.item);
        if (r) out.push(r);
      }
      i++;
      continue;
    }
    const group: TimelineRow[] = [];
    while (i < rows.length && runOf(rows[i], ctx.snapshot.runs) === run) group.push(rows[i++]);
    const build = () => runRows(run, group, ctx);
    if (!ctx.cache) {
      out.push(...build());
      continue;
    }
    const s = ctx.snapshot;
    // A run's open set is replaced only when one of its own folds toggles.
    const openFolds = ctx.folds ? (ctx.folds.open.get(run) ?? NO_OPEN_FOLDS) : null;
    const parts = [
      s.runs[run],
      s.liveRun === run,
      ctx.cancelling,
      ctx.firstRun === run,
      ctx.stoppedText,
      s.cards,
      openFolds,
      ...group.map(partOf),
    ];
    out.push(...ctx.cache.rows(run, parts, build));
  }
  ctx.cache?.sweep();
  const seen = new Set<string>();
  out.forEach((row, index) => {
    if (seen.has(row.key)) out[index] = { ...row, key: `${row.key}~${index}` };
    seen.add(out[index].key);
  });
  return out;
}
