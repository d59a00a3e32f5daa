// A run's activity feed drawn from its generation message: the message's entries with the
// server's older pages, folded in the simple display mode once the run has finished, faded
// once rewound, and ending in the working line (with its running helpers) while it runs.
import { Fragment, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { useAuth } from '../../auth/AuthProvider';
import type { ActivityEntry, ChatMessage } from '../agent/types';
import { useBookends } from './activityBookends';
import { useActivityPages, useRunActivity } from './activityPages';
import { feedBlocks, runningHelpers, settleEntries, type FeedBlock, type FeedEntry } from './feed';
import { FeedRow, FeedTail, RunFold } from './FeedRows';
import { toggleFold, useOpenFolds } from './openFolds';
import { allWorkFolded, foldDuration, foldEntries, foldKey, foldSpans, type FoldSpan } from './runFolds';

const RUNNING = new Set(['in_progress', 'pending', 'processing']);
const NO_SPANS: FoldSpan[] = [];
const timeOf = (e: ActivityEntry | null | undefined) => (typeof e?.timestamp === 'string' ? Date.parse(e.timestamp) : NaN);

export function RunFeed({ message, gameId, simple }: { message: ChatMessage; gameId: number | null; simple: boolean }) {
  const { t } = useTranslation('studio');
  const { api } = useAuth();
  const meta = message.metadata ?? {};
  const log = useMemo(() => (Array.isArray(meta.activity_log) ? (meta.activity_log as ActivityEntry[]) : []), [meta.activity_log]);
  const session = gameId === null ? null : (message.session_id ?? null);
  const activity = useRunActivity(gameId, session, log);
  const live = RUNNING.has(String(meta.status ?? ''));
  const entries = useMemo(() => settleEntries(activity as FeedEntry[], live, t('toolCard.stopped')), [activity, live, t]);
  const blocks = useMemo(() => feedBlocks(entries, { endsInPlan: false, conversation: meta.talk === true }), [entries, meta.talk]);
  const helpers = useMemo(() => (live ? runningHelpers(meta.subagents) : []), [live, meta.subagents]);
  const runKey = message.session_id ?? '';
  const folding = simple && !live;
  const spans = useMemo(() => (folding ? foldSpans(blocks) : NO_SPANS), [folding, blocks]);
  const open = useOpenFolds(gameId).get(runKey);
  const folded = folding && allWorkFolded(blocks, spans, runKey, open);
  useActivityPages(api, gameId, session, log, !folded);
  const bookends = useBookends(api, gameId, session, folded);
  const runStart = timeOf(bookends?.first);
  const row = (block: FeedBlock, i: number) => (
    <FeedRow
      key={block.key}
      block={block}
      live={live}
      isTail={i === blocks.length - 1}
      runKey={runKey}
      turnEnd={!live && i === blocks.length - 1}
    />
  );
  return (
    <div
      className={message.reverted ? 'pointer-events-none flex flex-col gap-2 opacity-40' : 'flex flex-col gap-2'}
      data-testid="fallback-run"
      data-entries={entries.length}
    >
      {folding
        ? spans.map((span) => {
            if (!span.fold) return row(blocks[span.index], span.index);
            const key = foldKey(runKey, blocks, span);
            const isOpen = open?.has(key) ?? false;
            return (
              <Fragment key={key}>
                <RunFold
                  open={isOpen}
                  entries={foldEntries(blocks.slice(span.start, span.end))}
                  durationMs={foldDuration(blocks, span.start, span.end, runStart)}
                  pictures={[]}
                  onToggle={() => toggleFold(gameId, runKey, key)}
                  onOpenPicture={() => undefined}
                />
                {isOpen && blocks.slice(span.start, span.end).map((block, i) => row(block, span.start + i))}
              </Fragment>
            );
          })
        : blocks.map(row)}
      {live && <FeedTail entries={entries} cancelling={false} helpers={helpers} />}
      {meta.status === 'failed' && (
        <div className="rounded-xl border border-border p-3 text-sm" data-testid="run-error">
          {String(meta.summary ?? t('chat.runFailed'))}
          {typeof meta.error_ref === 'string' && (
            <span className="ml-1 text-xs text-muted-foreground">
              {t('chat.ref')} <code>{meta.error_ref}</code>
            </span>
          )}
        </div>
      )}
    </div>
  );
}
